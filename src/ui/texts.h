// The program's own texts: captions, messages and the method selector's
// entries. They are compared and shown character for character.
#pragma once

#include <QString>

namespace ui {

inline const QString kApplicationTitle = QStringLiteral("Tessly Free Rivuva");
inline const QString kVersionText = QStringLiteral("Version 1.0");

inline const QString kFileType = QStringLiteral("File");
inline const QString kFolderType = QStringLiteral("Folder");

// The method selector's entries, in the order of the stored index (1, 2, 3),
// each saying what the method does, and a hint with the whole story.
inline constexpr int kStandardIndex = 0;
inline constexpr int kMilitaryIndex = 1;
inline constexpr int kNsaIndex = 2;
inline const QString kStandardText =
    QStringLiteral("Standard: 3 overwrite passes (zeros, ones, random data)");
inline const QString kMilitaryText =
    QStringLiteral("Military: 20 random renames, 7 overwrite passes, truncation");
inline const QString kNsaText =
    QStringLiteral("NSA: the content scrambled once in place with AES-192");
inline const QString kStandardHint = QStringLiteral(
    "Overwrites the whole file three times, with zeros, ones and random bytes, flushing each "
    "pass to the disk, then deletes it.");
inline const QString kMilitaryHint = QStringLiteral(
    "Renames the file twenty times to random names, overwrites it seven times (FF, 00, FF, 00, "
    "FF, 00, F6) through a write-through handle, cuts it to zero length and deletes it.");
inline const QString kNsaHint = QStringLiteral(
    "Replaces the content in place, once, with its AES-192 encryption under a key made from a "
    "fresh random salt, then deletes the file. One pass: the quickest method.");

inline const QString kAddSomethingMessage = QStringLiteral("Please add files or folders to erase!");
inline const QString kConfirmCaption = QStringLiteral("Confirm");
// The line break is a plain LF: the message box lays out lines itself.
inline const QString kConfirmMessage = QStringLiteral(
    "Are you sure you want to erase the file/folder permanently?\n"
    "Please note the file/folder erased can't be recovered.");
inline const QString kErasingCompleteMessage = QStringLiteral("Erasing complete!");
// The result of a run that did not erase every row: %1 rows erased of %2.
inline const QString kErasedSomeMessage =
    QStringLiteral("Erasing finished, but not everything could be erased: %1 of %2 rows erased.");
inline const QString kErasingCancelledMessage =
    QStringLiteral("Erasing was cancelled: %1 of %2 rows erased.");
inline const QString kErasedWithWarningsMessage =
    QStringLiteral("Every row was erased, with warnings.");
inline const QString kNotErasedHeading = QStringLiteral("Not erased:");
inline const QString kWarningsHeading = QStringLiteral("Warnings:");
// Rows whose names led nowhere: listed under their own heading, never as erased.
inline const QString kNotFoundHeading = QStringLiteral("Not found:");
// Under a row that stays, the name its file is left under; the row names it now.
inline const QString kLeftoverNote =
    QStringLiteral("the file is left under this name; the row now names it");
inline const QString kStopErasingQuestion = QStringLiteral(
    "Erasing is still going on.\nStop erasing and close? The file in hand is left as it is "
    "when stopped, and the rows not reached yet are not touched.");
inline const QString kUnknownErrorMessage = QStringLiteral("An unknown error occurred.");
inline const QString kSelectDirectoryTitle = QStringLiteral("Select directory");

// Items of the Files menu beyond the list commands.
inline const QString kVerifyCaption = QStringLiteral("Verify after erasing");
inline const QString kWipeFreeSpaceCaption = QStringLiteral("Wipe Free Space...");

// Wipe Free Space: %1 is the folder chosen.
inline const QString kWipeFreeSpaceQuestion = QStringLiteral(
    "Fill the free space of the file system that holds\n%1\nwith random data, so that what "
    "deleted files left there is overwritten?\nThe disk is full until the wipe ends, which can "
    "take a long time; everything written is released at the end.");
inline const QString kFillingFreeSpaceNote =
    QStringLiteral("Filling the free space with random data");
inline const QString kFillingSmallGapsNote =
    QStringLiteral("Filling the last gaps with small files");
inline const QString kFreeSpaceWipedMessage = QStringLiteral("Wiping free space complete!");
inline const QString kStopWipingFreeSpaceQuestion = QStringLiteral(
    "Wiping free space is still going on.\nStop it and close? Everything written so far is "
    "released.");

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
