#pragma once
// The macro step editor: five key-string lines and four timed pauses between them, shared by
// the properties dialog's Macro page and the macro builder. It binds to controls that the
// owner's form places, found by objectName anywhere below the owner:
//
//   txtMac1 .. txtMac5     QLineEdit   key strings of steps 1 to 5
//   chkPause1 .. chkPause4 QCheckBox   pause k follows line k and precedes line k+1
//   txtWait1 .. txtWait4   QLineEdit   amount of pause k, up to three digits (the editor sets
//                                      the mask "###" itself)
//   cmbType1 .. cmbType4   QComboBox   unit of pause k: "Seconds" (position 0), "Minutes" (1);
//                                      the editor fills an empty list with the two entries
//   lblMacroCheck          QLabel      where the editor reports a key string that would fail
//
// Record fields: ISMACRO, MACRO1..MACRO5, PAUSE1..PAUSE4 (digits as text, "0" = no such step),
// MINSEC1..MINSEC4 (2 = seconds, 1 = minutes).
//
// The editor applies the chain rule itself on every click of a pause box, by mouse or by
// keyboard; the owner does not connect it again. Each line is checked with the key-syntax
// parser that playback uses whenever its text changes: a line that would fail is marked (a
// warning icon with the message as its tool tip) and lblMacroCheck shows the message and
// position of the first such line. Marking never blocks saving: the key strings are stored as
// typed, whole: the lines take key strings of any length.

#include <QObject>
#include <QString>
#include <array>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace tw {

class TableCursor;

// What MINSECk stores for each unit.
inline constexpr int kMinsecSeconds = 2;
inline constexpr int kMinsecMinutes = 1;

class MacroStepEditor : public QObject {
    Q_OBJECT
public:
    static constexpr int kLines = 5;
    static constexpr int kPauses = 4;

    // Where MINSEC1..MINSEC4 come from when line 1 is empty (no macro): the properties dialog
    // keeps the stored units, the wizard writes the unit lists in every case.
    enum class UnitsWithoutMacro { Keep, Write };

    // Binds to the controls of `owner` (see above) and puts the editor in its empty state with
    // every unit list on "Seconds". Throws std::logic_error when a control is missing.
    explicit MacroStepEditor(QWidget* owner);

    // The empty state: empties the five lines and four wait boxes, unchecks the four pauses,
    // enables pause 1 and disables pauses 2 to 4, the wait boxes and lines 2 to 5. Line 1's
    // enabled state and the unit lists are left as they are (the owner decides whether the
    // task may carry a macro at all).
    void clear();

    // The chain rule for pause `k` (1..4), after its box changed to its current checked state.
    void applyChainRule(int k);

    // Fills the editor from the current record of `cursor`; the chain of pauses stops at the
    // first PAUSEk that is "0" or no number. Throws StoreError when a field cannot be read.
    void load(const TableCursor& cursor);

    // Writes the editor into the record that `cursor` is editing (inside the caller's edit()
    // or addNew(); the caller commits). Throws StoreError.
    void save(TableCursor& cursor, UnitsWithoutMacro units) const;

    // True when line `k` (1..5) holds a key string that playback would refuse.
    bool isLineMarked(int k) const;
    // Line 1's text: a macro exists when it is not empty.
    QString firstLine() const;

private:
    void checkLine(int k);
    void showFirstFault();
    bool stepComplete(int k) const;
    QString waitDigits(int k) const;
    // The controls by their 1-based number.
    QLineEdit* line(int k) const { return lines_[slot(k)]; }
    QCheckBox* pause(int k) const { return pauses_[slot(k)]; }
    QLineEdit* wait(int k) const { return waits_[slot(k)]; }
    QComboBox* unit(int k) const { return units_[slot(k)]; }
    static std::size_t slot(int k) { return static_cast<std::size_t>(k - 1); }

    std::array<QLineEdit*, kLines> lines_{};
    std::array<QCheckBox*, kPauses> pauses_{};
    std::array<QLineEdit*, kPauses> waits_{};
    std::array<QComboBox*, kPauses> units_{};
    std::array<QAction*, kLines> marks_{};
    QLabel* check_ = nullptr;
    std::array<QString, kLines> faults_;  // the parser's message per line; empty when it parses
};

} // namespace tw
