// The program's own texts: captions and messages (the method box's entries
// are the method table's, see method_texts.h). They are compared and shown
// character for character, in English or in the translation the system's
// language chose.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <string>
#include <utility>

namespace ui {

// A text of the program in English, shown in the user's language: it is
// translated each time it is used, so a translation installed at start
// applies everywhere, and tests compare against the same conversion.
struct TText {
    const char* source;

    QString text() const { return QCoreApplication::translate("Texts", source); }
    operator QString() const { return text(); }
    template <typename... TArgs>
    QString arg(TArgs&&... args) const {
        return text().arg(std::forward<TArgs>(args)...);
    }
    std::string toStdString() const { return text().toStdString(); }
};

inline const QString kApplicationTitle = QStringLiteral("Tessly Free Rivuva");

inline constexpr TText kVersionText{QT_TRANSLATE_NOOP("Texts", "Version 1.0")};

inline constexpr TText kFileType{QT_TRANSLATE_NOOP("Texts", "File")};
inline constexpr TText kFolderType{QT_TRANSLATE_NOOP("Texts", "Folder")};

inline constexpr TText kAddSomethingMessage{
    QT_TRANSLATE_NOOP("Texts", "Please add files or folders to erase!")};
inline constexpr TText kConfirmCaption{QT_TRANSLATE_NOOP("Texts", "Confirm")};
// The line break is a plain LF: the message box lays out lines itself.
inline constexpr TText kConfirmMessage{
    QT_TRANSLATE_NOOP("Texts",
                      "Are you sure you want to erase the file/folder permanently?\n"
                      "Please note the file/folder erased can't be recovered.")};
inline constexpr TText kErasingCompleteMessage{QT_TRANSLATE_NOOP("Texts", "Erasing complete!")};
// The result of a run that did not erase every row: %1 rows erased of %2.
inline constexpr TText kErasedSomeMessage{QT_TRANSLATE_NOOP(
    "Texts", "Erasing finished, but not everything could be erased: %1 of %2 rows erased.")};
inline constexpr TText kErasingCancelledMessage{
    QT_TRANSLATE_NOOP("Texts", "Erasing was cancelled: %1 of %2 rows erased.")};
inline constexpr TText kErasedWithWarningsMessage{
    QT_TRANSLATE_NOOP("Texts", "Every row was erased, with warnings.")};
inline constexpr TText kNotErasedHeading{QT_TRANSLATE_NOOP("Texts", "Not erased:")};
inline constexpr TText kWarningsHeading{QT_TRANSLATE_NOOP("Texts", "Warnings:")};
// Rows whose names led nowhere: listed under their own heading, never as erased.
inline constexpr TText kNotFoundHeading{QT_TRANSLATE_NOOP("Texts", "Not found:")};
// Under a row that stays, the name its file is left under; the row names it now.
inline constexpr TText kLeftoverNote{
    QT_TRANSLATE_NOOP("Texts", "the file is left under this name; the row now names it")};
inline constexpr TText kStopErasingQuestion{QT_TRANSLATE_NOOP(
    "Texts",
    "Erasing is still going on.\nStop erasing and close? The file in hand is left as it is "
    "when stopped, and the rows not reached yet are not touched.")};
inline constexpr TText kUnknownErrorMessage{
    QT_TRANSLATE_NOOP("Texts", "An unknown error occurred.")};
inline constexpr TText kSelectDirectoryTitle{QT_TRANSLATE_NOOP("Texts", "Select directory")};

// Items of the Files menu beyond the list commands.
inline constexpr TText kVerifyCaption{QT_TRANSLATE_NOOP("Texts", "Verify after erasing")};
inline constexpr TText kWipeFreeSpaceCaption{QT_TRANSLATE_NOOP("Texts", "Wipe Free Space...")};

// Wipe Free Space: %1 is the folder chosen.
inline constexpr TText kWipeFreeSpaceQuestion{QT_TRANSLATE_NOOP(
    "Texts",
    "Fill the free space of the file system that holds\n%1\nwith random data, so that what "
    "deleted files left there is overwritten?\nThe disk is full until the wipe ends, which can "
    "take a long time; everything written is released at the end.")};
inline constexpr TText kFillingFreeSpaceNote{
    QT_TRANSLATE_NOOP("Texts", "Filling the free space with random data")};
inline constexpr TText kFillingSmallGapsNote{
    QT_TRANSLATE_NOOP("Texts", "Filling the last gaps with small files")};
inline constexpr TText kFreeSpaceWipedMessage{
    QT_TRANSLATE_NOOP("Texts", "Wiping free space complete!")};
inline constexpr TText kStopWipingFreeSpaceQuestion{QT_TRANSLATE_NOOP(
    "Texts",
    "Wiping free space is still going on.\nStop it and close? Everything written so far is "
    "released.")};

// The maker's web presence. The addresses lie under a domain reserved for
// examples.
inline const QString kWebsiteAddress = QStringLiteral("https://www.example.com/rivuva/");

inline const QString kSupportAddress = QStringLiteral("support@example.com");

// Settings store names.
inline constexpr const char* kOptionsFileName = "options.dat";
// The folder of the settings file under the user's configuration folder.
inline constexpr const char* kConfigFolderName = "rivuva";
inline constexpr const char* kOptionsKey = "WipeOpt";
inline constexpr const char* kWipingMethodValue = "WipingMethod";
// 0: off; any other number: every erased file is read back and compared.
inline constexpr const char* kVerifyValue = "Verify";

}  // namespace ui
