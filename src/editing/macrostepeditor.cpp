#include "editing/macrostepeditor.h"

#include "platform/database.h"
#include "platform/keysyntax.h"
#include "store/taskrecord.h"
#include "store/textforms.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QWidget>

#include <limits>
#include <stdexcept>

namespace tw {

namespace {

template <class W> W* control(QWidget* owner, const QString& name) {
    W* found = owner->findChild<W*>(name);
    if (!found)
        throw std::logic_error("the macro step editor needs the control " + name.toStdString());
    return found;
}

const QString kSeconds = QStringLiteral("Seconds");
const QString kMinutes = QStringLiteral("Minutes");

} // namespace

namespace {

// A drop-down list is heard by its label and its value, never by an accessible name of its
// own: it gets a label that takes no room on screen.
void labelForListeners(QComboBox* list, const QString& text) {
    auto* label = new QLabel(text, list->parentWidget());
    label->setObjectName(list->objectName() + QStringLiteral("Label"));
    label->setGeometry(list->x(), list->y(), 0, 0);
    label->setBuddy(list);
    list->setAccessibleName(text);
}

} // namespace

MacroStepEditor::MacroStepEditor(QWidget* owner) : QObject(owner) {
    const QIcon warning = owner->style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (int k = 1; k <= kLines; ++k) {
        QLineEdit* text = control<QLineEdit>(owner, QStringLiteral("txtMac%1").arg(k));
        // A line edit cuts its text at 32767 characters by default, loaded or typed alike; a
        // key string is kept whole, however long (the store holds it as it is).
        text->setMaxLength(std::numeric_limits<int>::max());
        lines_[slot(k)] = text;
        text->setAccessibleName(QStringLiteral("Keystrokes %1").arg(k));
        QAction* mark = text->addAction(warning, QLineEdit::TrailingPosition);
        mark->setVisible(false);
        marks_[slot(k)] = mark;
        connect(text, &QLineEdit::textChanged, this, [this, k] { checkLine(k); });
    }
    for (int k = 1; k <= kPauses; ++k) {
        QCheckBox* box = control<QCheckBox>(owner, QStringLiteral("chkPause%1").arg(k));
        pauses_[slot(k)] = box;
        // Four boxes read "Then Wait" alike: a listener hears which step each one follows.
        box->setAccessibleName(QStringLiteral("Then wait after step %1").arg(k));
        // clicked() follows the user's click or key press, not the checks that loading sets.
        connect(box, &QCheckBox::clicked, this, [this, k] { applyChainRule(k); });
        QLineEdit* amount = control<QLineEdit>(owner, QStringLiteral("txtWait%1").arg(k));
        amount->setInputMask(QString::fromLatin1(textforms::kCountMask));
        waits_[slot(k)] = amount;
        amount->setAccessibleName(QStringLiteral("Wait after step %1").arg(k));
        QComboBox* list = control<QComboBox>(owner, QStringLiteral("cmbType%1").arg(k));
        if (list->count() == 0)
            list->addItems({kSeconds, kMinutes});
        list->setCurrentIndex(0);
        units_[slot(k)] = list;
        labelForListeners(list, QStringLiteral("Wait unit after step %1").arg(k));
    }
    check_ = control<QLabel>(owner, QStringLiteral("lblMacroCheck"));
    check_->setWordWrap(true);
    check_->clear();
    clear();
}

void MacroStepEditor::clear() {
    for (QLineEdit* line : lines_)
        line->clear();
    for (int k = 1; k <= kPauses; ++k) {
        pause(k)->setChecked(false);
        pause(k)->setEnabled(k == 1);
        wait(k)->clear();
        wait(k)->setEnabled(false);
        line(k + 1)->setEnabled(false);
    }
}

void MacroStepEditor::applyChainRule(int k) {
    if (k < 1 || k > kPauses)
        return;
    if (pause(k)->isChecked()) {
        wait(k)->setEnabled(true);
        wait(k)->setFocus();
        line(k + 1)->setEnabled(true);
        if (k < kPauses)
            pause(k + 1)->setEnabled(true);
        return;
    }
    for (int n = k + 1; n <= kLines; ++n) {
        line(n)->clear();
        line(n)->setEnabled(false);
    }
    for (int j = k; j <= kPauses; ++j) {
        wait(j)->clear();
        wait(j)->setEnabled(false);
        if (j > k) {
            pause(j)->setChecked(false);
            pause(j)->setEnabled(false);
        }
    }
}

void MacroStepEditor::load(const TableCursor& cursor) {
    clear();
    for (int k = 1; k <= kPauses; ++k)
        unit(k)->setCurrentIndex(cursor.value(field::minsec(k)).toInt() == kMinsecSeconds ? 0 : 1);
    if (!flagField(cursor, field::ISMACRO)) {
        pause(1)->setEnabled(false);
        return;
    }
    line(1)->setText(textField(cursor, field::macro(1)));
    for (int k = 1; k <= kPauses; ++k) {
        const QString stored = textField(cursor, field::pause(k)).trimmed();
        bool isNumber = false;
        const int amount = stored.toInt(&isNumber);
        if (!isNumber || amount == 0)
            return;
        pause(k)->setChecked(true);
        pause(k)->setEnabled(true);
        if (k < kPauses)
            pause(k + 1)->setEnabled(true);
        wait(k)->setText(stored);
        wait(k)->setEnabled(true);
        line(k + 1)->setEnabled(true);
        const QString next = textField(cursor, field::macro(k + 1));
        if (!next.isEmpty())
            line(k + 1)->setText(next);
    }
}

QString MacroStepEditor::waitDigits(int k) const { return textforms::countDigits(wait(k)->text()); }

bool MacroStepEditor::stepComplete(int k) const {
    return pause(k)->isChecked() && !line(k + 1)->text().isEmpty() && !waitDigits(k).isEmpty();
}

void MacroStepEditor::save(TableCursor& cursor, UnitsWithoutMacro units) const {
    const QString zero = QStringLiteral("0");
    const QString first = firstLine();
    const bool writeUnits = !first.isEmpty() || units == UnitsWithoutMacro::Write;
    if (!first.isEmpty()) {
        cursor.setValue(QString::fromLatin1(field::ISMACRO), 1);
        cursor.setValue(field::macro(1), first);
    } else {
        cursor.setValue(QString::fromLatin1(field::ISMACRO), 0);
        for (int k = 1; k <= kLines; ++k)
            cursor.setValue(field::macro(k), QVariant());
        for (int k = 1; k <= kPauses; ++k)
            cursor.setValue(field::pause(k), zero);
    }
    if (writeUnits) {
        for (int k = 1; k <= kPauses; ++k)
            cursor.setValue(field::minsec(k),
                            unit(k)->currentIndex() == 0 ? kMinsecSeconds : kMinsecMinutes);
    }
    // Each step is examined on its own: an incomplete step clears itself and every later
    // one, and a complete later step then writes its own pair again.
    for (int k = 1; k <= kPauses; ++k) {
        if (stepComplete(k)) {
            cursor.setValue(field::pause(k), waitDigits(k));
            cursor.setValue(field::macro(k + 1), line(k + 1)->text());
            continue;
        }
        for (int j = k; j <= kPauses; ++j) {
            cursor.setValue(field::pause(j), zero);
            cursor.setValue(field::macro(j + 1), QVariant());
        }
    }
}

bool MacroStepEditor::isLineMarked(int k) const {
    return k >= 1 && k <= kLines && !faults_[slot(k)].isEmpty();
}

QString MacroStepEditor::firstLine() const { return line(1)->text(); }

void MacroStepEditor::checkLine(int k) {
    const std::size_t index = slot(k);
    QString fault;
    try {
        parseKeySyntax(line(k)->text());
    } catch (const KeySyntaxError& error) {
        fault = QString::fromStdString(error.what());
    }
    if (fault == faults_[index])
        return;
    faults_[index] = fault;
    marks_[index]->setVisible(!fault.isEmpty());
    marks_[index]->setToolTip(fault);
    line(k)->setToolTip(fault);
    showFirstFault();
}

void MacroStepEditor::showFirstFault() {
    for (int k = 1; k <= kLines; ++k) {
        if (isLineMarked(k)) {
            check_->setText(QStringLiteral("Line %1: %2").arg(k).arg(faults_[slot(k)]));
            return;
        }
    }
    check_->clear();
}

} // namespace tw
