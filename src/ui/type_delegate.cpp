/*
 * Edits the Type cell through a combo box holding the two type texts. createEditor builds the box
 * and commits and closes as soon as an item is activated, setEditorData selects the cell's current
 * text, and setModelData writes the chosen text back with the edit role.
 */
#include "ui/type_delegate.h"

#include <QComboBox>

#include "ui/texts.h"

namespace ui {

QWidget* TTypeDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                     const QModelIndex&) const {
    auto* choice = new QComboBox(parent);
    choice->setObjectName(QStringLiteral("TypeChoice"));
    choice->addItems({kFileType, kFolderType});
    // A choice made is a choice committed: the editor closes with it.
    connect(choice, &QComboBox::activated, this, [this, choice] {
        // Signals are non-const members, so constness is cast away inside this const method.
        auto* self = const_cast<TTypeDelegate*>(this);
        // Committed before closing, so the model holds the value before the view discards the
        // editor.
        emit self->commitData(choice);
        emit self->closeEditor(choice);
    });
    return choice;
}

void TTypeDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* choice = static_cast<QComboBox*>(editor);
    const int at = choice->findText(index.data(Qt::EditRole).toString());
    // A cell text that matches neither entry, such as an empty one, shows the first entry, the
    // file type.
    choice->setCurrentIndex(at < 0 ? 0 : at);
}

void TTypeDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                 const QModelIndex& index) const {
    model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
}

}  // namespace ui
