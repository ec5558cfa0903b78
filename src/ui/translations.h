// The window's language: the translation for a locale (the system's at
// start), the program's own and Qt's for its standard buttons. English
// needs none: the texts are written in it.
#pragma once

#include <QLocale>
#include <QString>
#include <memory>
#include <vector>

class QTranslator;

namespace ui {

class TTranslations {
  public:
    TTranslations();
    // Takes the translations out of the application again.
    ~TTranslations();
    TTranslations(const TTranslations&) = delete;
    TTranslations& operator=(const TTranslations&) = delete;

    // Installs the program's translation for locale (looked for next to an
    // installed program first, then in the program itself) and Qt's own.
    // True when the program's was found.
    bool Load(const QLocale& locale);

  private:
    std::vector<std::unique_ptr<QTranslator>> installed_;
};

// Where an installed program keeps its translations.
QString InstalledTranslationsFolder();

}  // namespace ui
