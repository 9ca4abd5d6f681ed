#include "editing/frequencygroup.h"

#include "store/taskrecord.h"
#include "platform/accessible.h"
#include "store/textforms.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <stdexcept>

namespace tw {

namespace {

struct Choice {
    FreqOption option;
    const char* code;
    const char* objectName;
};

// One row per choice, in the order of FreqOption.
constexpr Choice kChoices[] = {
    {FreqOption::Once, freq::Once, "optOnce"},
    {FreqOption::Minutes, freq::Minutes, "optMinutes"},
    {FreqOption::Hourly, freq::Hourly, "optHourly"},
    {FreqOption::Daily, freq::Daily, "optDaily"},
    {FreqOption::Weekly, freq::Weekly, "optWeekly"},
    {FreqOption::Weekdays, freq::Weekdays, "optWeekdays"},
    {FreqOption::Weekends, freq::Weekends, "optWeekends"},
    {FreqOption::BiWeekly, freq::BiWeekly, "optBiWeekly"},
    {FreqOption::Monthly, freq::Monthly, "optMonthly"},
    {FreqOption::Quarterly, freq::Quarterly, "optQuarterly"},
    {FreqOption::Yearly, freq::Yearly, "optYearly"},
};
static_assert(std::size(kChoices) == FrequencyGroup::kAllOptions.size());

const Choice& choice(FreqOption option) { return kChoices[static_cast<std::size_t>(option)]; }

template <class T> T* bound(QWidget* owner, const QString& name) {
    auto* control = owner->findChild<T*>(name);
    if (!control)
        throw std::logic_error("frequency group: no control named " + name.toStdString());
    return control;
}

} // namespace

FrequencyGroup::FrequencyGroup(QWidget* owner, const QString& frameName) : QObject(owner) {
    every_ = bound<QCheckBox>(owner, QStringLiteral("chkEvery"));
    interval_ = bound<QLineEdit>(owner, QStringLiteral("txtInterval"));
    frame_ = bound<QWidget>(owner, frameName);
    interval_->setInputMask(QString::fromLatin1(textforms::kCountMask));
    nameForListeners(owner);

    // optOnce may sit outside the frame, so sibling exclusivity does not join the eleven.
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    for (const Choice& c : kChoices) {
        auto* button = bound<QRadioButton>(owner, QString::fromLatin1(c.objectName));
        buttons_[static_cast<std::size_t>(c.option)] = button;
        group_->addButton(button);
        if (c.option != FreqOption::Once)
            connect(button, &QAbstractButton::clicked, this, &FrequencyGroup::intervalFocusWanted);
    }

    // Tab stops at the selected choice of the group, whether the user or loading a task chose
    // it; the arrows move among the others.
    connect(group_, &QButtonGroup::buttonToggled, this, [this](QAbstractButton* button, bool on) {
        if (!on)
            return;
        for (QRadioButton* b : buttons_)
            b->setFocusPolicy(static_cast<Qt::FocusPolicy>(b == button ? b->focusPolicy() | Qt::TabFocus
                                                                       : b->focusPolicy() & ~Qt::TabFocus));
    });

    // The rules follow every change of the box; only the user's click asks for a focus move.
    connect(every_, &QCheckBox::toggled, this, &FrequencyGroup::applyEveryRules);
    connect(every_, &QCheckBox::clicked, this, [this](bool checked) {
        if (checked)
            emit intervalFocusWanted();
        else
            emit everyCleared();
    });
}

void FrequencyGroup::nameForListeners(QWidget* owner) {
    // A screen reader hears the interval box by this name, and the options as two named
    // groups: the periods in their frame, and Once with them in its page, unless Once sits
    // in the window itself, whose title names it.
    if (interval_->accessibleName().isEmpty())
        interval_->setAccessibleName(QStringLiteral("Interval"));
    accessible::setRole(frame_, QAccessible::Grouping);
    if (frame_->accessibleName().isEmpty())
        frame_->setAccessibleName(QStringLiteral("Period"));
    QWidget* onceParent = bound<QRadioButton>(owner, QStringLiteral("optOnce"))->parentWidget();
    if (onceParent && onceParent != frame_ && !onceParent->isWindow()) {
        accessible::setRole(onceParent, QAccessible::Grouping);
        if (onceParent->accessibleName().isEmpty())
            onceParent->setAccessibleName(QStringLiteral("Frequency"));
    }
}

QString FrequencyGroup::code(FreqOption option) { return QString::fromLatin1(choice(option).code); }

std::optional<FreqOption> FrequencyGroup::optionOf(const QString& code) {
    for (const Choice& c : kChoices)
        if (code == QLatin1String(c.code))
            return c.option;
    return std::nullopt;
}

QString FrequencyGroup::objectNameOf(FreqOption option) { return QString::fromLatin1(choice(option).objectName); }

QRadioButton* FrequencyGroup::button(FreqOption option) const { return buttons_[static_cast<std::size_t>(option)]; }

void FrequencyGroup::reset() {
    setInterval(QStringLiteral("1"));
    setEvery(false);
}

void FrequencyGroup::setEvery(bool every) {
    if (every_->isChecked() == every)
        applyEveryRules(every);  // no toggle follows, yet the controls may not match the box yet
    else
        every_->setChecked(every);  // toggled applies the rules
}

bool FrequencyGroup::every() const { return every_->isChecked(); }

void FrequencyGroup::applyEveryRules(bool every) {
    // Select first, then disable: the exclusive group clears the other option by itself.
    button(every ? FreqOption::Minutes : FreqOption::Once)->setChecked(true);
    frame_->setEnabled(every);
    button(FreqOption::Once)->setEnabled(!every);
    for (FreqOption option : kAllOptions)
        if (option != FreqOption::Once)
            button(option)->setEnabled(every);
}

bool FrequencyGroup::selectCode(const QString& code) {
    const std::optional<FreqOption> option = optionOf(code);
    if (!option) {
        setEvery(true);
        return false;
    }
    select(*option);
    return true;
}

void FrequencyGroup::select(FreqOption option) {
    setEvery(option != FreqOption::Once);
    button(option)->setChecked(true);
}

bool FrequencyGroup::isSelected(FreqOption option) const { return button(option)->isChecked(); }

std::optional<FreqOption> FrequencyGroup::firstSelected(std::span<const FreqOption> order) const {
    for (FreqOption option : order)
        if (isSelected(option))
            return option;
    return std::nullopt;
}

QString FrequencyGroup::firstSelectedCode(std::initializer_list<FreqOption> order) const {
    const std::optional<FreqOption> option = firstSelected(order);
    return option ? code(*option) : QString();
}

QString FrequencyGroup::intervalDigits() const { return textforms::countDigits(interval_->text()); }

std::optional<int> FrequencyGroup::intervalValue() const {
    const QString digits = intervalDigits();
    if (digits.isEmpty())
        return std::nullopt;
    return digits.toInt();
}

void FrequencyGroup::setInterval(const QString& text) { interval_->setText(text); }

} // namespace tw
