// The help page (Help > Contents, F1): a small HTML page built into the
// program, in the language of the translation in use, in a window that can
// stay open beside the main one.
#pragma once

#include <QDialog>
#include <QString>

class QTextBrowser;

namespace ui {

// The resource path of the help page for a locale name such as "zh_CN":
// its own page when there is one, else the English one.
QString HelpPagePath(const QString& localeName);

class THelpWindow : public QDialog {
    Q_OBJECT
  public:
    explicit THelpWindow(QWidget* parent);
    QTextBrowser* Page() const { return page_; }

  private:
    QTextBrowser* page_;
};

}  // namespace ui
