#pragma once
// The frequency group shared by the wizard, the properties dialog and the frequency dialog:
// the check box chkEvery, the interval box txtInterval, the option optOnce and the ten period
// options, which sit in a frame of their own (Frame5 or Frame6, named by the owner).
//
// The group binds to the owner's controls by objectName; each window keeps its own .ui with
// those names. It joins the eleven options into one exclusive group (optOnce may sit outside
// the frame), gives txtInterval the mask "###" with '_' as the blank, and keeps the enabling
// rules of "Every" whenever chkEvery changes, by the user or by code:
//   checked: enable the frame; clear and disable optOnce; enable and select optMinutes; enable
//            the other nine period options;
//   cleared: enable and select optOnce; clear and disable optMinutes; disable the other nine
//            period options and the frame.
//
// Focus is the owner's business: the group only signals, for user actions, where the focus
// should go. Each owner connects what its rules ask for (or nothing).
//
// Typical use, in the owner's constructor after setupUi:
//     freq_ = new FrequencyGroup(this, QStringLiteral("Frame5"));
//     connect(freq_, &FrequencyGroup::intervalFocusWanted, this, [this] { ui->txtInterval->setFocus(); });
//     connect(freq_, &FrequencyGroup::everyCleared, this, [this] { ui->cmdOK->setFocus(); });
//     freq_->reset();

#include <QObject>
#include <QString>
#include <array>
#include <initializer_list>
#include <optional>
#include <span>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace tw {

// The eleven choices of the group.
enum class FreqOption {
    Once,
    Minutes,
    Hourly,
    Daily,
    Weekly,
    Weekdays,
    Weekends,
    BiWeekly,
    Monthly,
    Quarterly,
    Yearly,
};

class FrequencyGroup : public QObject {
    Q_OBJECT
public:
    // Every choice, Once first, then the ten period options.
    static constexpr std::array<FreqOption, 11> kAllOptions = {
        FreqOption::Once,     FreqOption::Minutes,  FreqOption::Hourly,  FreqOption::Daily,
        FreqOption::Weekly,   FreqOption::Weekdays, FreqOption::Weekends, FreqOption::BiWeekly,
        FreqOption::Monthly,  FreqOption::Quarterly, FreqOption::Yearly};

    // Binds to chkEvery, txtInterval, the eleven opt* buttons and the frame `frameName`, all
    // found below `owner` (which also becomes the group's QObject parent). A missing control is
    // a programming error: throws std::logic_error naming it.
    FrequencyGroup(QWidget* owner, const QString& frameName);

    // The FREQ code of a choice ("ON", "MN", "HO", "DA", "WE", "WD", "WK", "BI", "MO", "QU", "YE").
    static QString code(FreqOption option);
    // The choice of a FREQ code; nothing for any other text.
    static std::optional<FreqOption> optionOf(const QString& code);
    // objectName of a choice's option button ("optOnce", "optMinutes", ...).
    static QString objectNameOf(FreqOption option);

    // The opening state: interval "1" (shown "1__"), chkEvery clear, optOnce selected, the
    // period options and the frame disabled.
    void reset();

    // Checks or clears chkEvery; the enabling rules follow at once. No focus signal.
    void setEvery(bool every);
    bool every() const;

    // Selects the choice of `code` as loading a task does: "ON" clears Every (optOnce
    // selected); any other known code checks Every and selects its option. An unknown code
    // checks Every and keeps optMinutes, and returns false. No focus signal.
    bool selectCode(const QString& code);
    // Selects `option`, checking or clearing Every to match (as selectCode).
    void select(FreqOption option);

    // True when the option button of `option` is selected.
    bool isSelected(FreqOption option) const;
    // The first selected choice when tested in `order` (each window has its own order);
    // nothing when none of them is selected.
    std::optional<FreqOption> firstSelected(std::span<const FreqOption> order) const;
    std::optional<FreqOption> firstSelected(std::initializer_list<FreqOption> order) const {
        return firstSelected(std::span<const FreqOption>(order.begin(), order.size()));
    }
    // Its FREQ code; an empty text when none is selected.
    QString firstSelectedCode(std::initializer_list<FreqOption> order) const;

    // The interval box's digits, without blanks ("1__" gives "1"; an empty box "").
    QString intervalDigits() const;
    // The digits as a number; nothing when the box holds no digit.
    std::optional<int> intervalValue() const;
    // Puts `text` into the interval box (only digits are taken by the mask).
    void setInterval(const QString& text);

    // The bound controls, for owners that need one (focus, tab order).
    QLineEdit* intervalBox() const { return interval_; }
    QRadioButton* button(FreqOption option) const;

signals:
    // The user checked Every or clicked a period option: the interval box should get the focus.
    void intervalFocusWanted();
    // The user cleared Every: the focus should move on (to OK, to Next, ...).
    void everyCleared();

private:
    void applyEveryRules(bool every);
    void nameForListeners(QWidget* owner);

    QCheckBox* every_ = nullptr;
    QLineEdit* interval_ = nullptr;
    QWidget* frame_ = nullptr;
    QButtonGroup* group_ = nullptr;
    std::array<QRadioButton*, kAllOptions.size()> buttons_{};
};

} // namespace tw
