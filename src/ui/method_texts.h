// The method table's texts as the window shows them. The table belongs to
// the shredding engine, which knows nothing of Qt, so its English texts are
// listed here once more for the translation tools; a test holds this list
// and the table equal.
#pragma once

#include <QCoreApplication>
#include <QString>

#include "shred/methods.h"

namespace ui {

// Every display text and sentence of the method table, row by row.
inline constexpr const char* kMethodTexts[] = {
    QT_TRANSLATE_NOOP("Texts", "Standard: 3 overwrite passes (zeros, ones, random data)"),
    QT_TRANSLATE_NOOP("Texts",
                      "Overwrites the whole file three times, with zeros, ones and random bytes, "
                      "flushing each pass to the disk, then deletes it."),
    QT_TRANSLATE_NOOP("Texts", "Military: 20 random renames, 7 overwrite passes, truncation"),
    QT_TRANSLATE_NOOP(
        "Texts",
        "Renames the file twenty times to random names, overwrites it seven times (FF, 00, FF, "
        "00, FF, 00, F6), each pass on the disk before the next, cuts it to zero length and "
        "deletes it."),
    QT_TRANSLATE_NOOP("Texts", "NSA: the content scrambled once in place with AES-192"),
    QT_TRANSLATE_NOOP("Texts",
                      "Replaces the content in place, once, with its AES-192 encryption under a "
                      "key made from a fresh random salt, then deletes the file. One pass: the "
                      "quickest method."),
};

// The method's entry in the method box, in the user's language.
inline QString MethodText(const shred::TMethod& method) {
    return QCoreApplication::translate("Texts", method.displayText);
}

// What the method does, in the user's language: the entry's hint.
inline QString MethodHint(const shred::TMethod& method) {
    return QCoreApplication::translate("Texts", method.sentence);
}

}  // namespace ui
