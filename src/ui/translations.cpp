/*
 * Installs translations into the application. The embedded translation resource is registered once
 * per process, and Load adds the program's translator and, only when that was found, Qt's base
 * translator. The destructor removes every translator installed, and installed_ owns them so each
 * lives exactly as long as it stays installed.
 */
#include "ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

// Resources of a static library must be registered by hand.
static void RegisterTranslations() {
    Q_INIT_RESOURCE(translations);
}

namespace ui {

QString InstalledTranslationsFolder() {
    // Relative to the executable's folder: a share folder beside the program's own folder.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../share/rivuva/translations");
}

TTranslations::TTranslations() {
    // A function-local static runs the registration when the first TTranslations is made, and
    // never again.
    static const bool registered = (RegisterTranslations(), true);
    (void)registered;
}

TTranslations::~TTranslations() {
    for (const auto& translator : installed_) {
        QCoreApplication::removeTranslator(translator.get());
    }
}

bool TTranslations::Load(const QLocale& locale) {
    auto own = std::make_unique<QTranslator>();
    // The installed folder wins; the embedded ":/translations" resource is tried only when nothing
    // was found there.
    const bool found = own->load(locale, QStringLiteral("rivuva"), QStringLiteral("_"),
                                 InstalledTranslationsFolder()) ||
                       own->load(locale, QStringLiteral("rivuva"), QStringLiteral("_"),
                                 QStringLiteral(":/translations"));
    if (found) {
        QCoreApplication::installTranslator(own.get());
        installed_.push_back(std::move(own));
    }
    auto qt = std::make_unique<QTranslator>();
    // Qt's translation is skipped when the program's is missing, so the window never mixes English
    // texts with translated standard buttons; failing to find Qt's does not change the result.
    if (found && qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt.get());
        installed_.push_back(std::move(qt));
    }
    return found;
}

}  // namespace ui
