#pragma once
// The frequency dialog: how often a reminder repeats. The reminder setup opens it modeless and
// reads its choice when the reminder is saved. OK hands the choice's caption and the interval
// to the reminder setup and hides the dialog, which keeps its choice; Cancel (also Esc and the
// title bar's close) discards the choice, so the next opening starts again with Once and 1.

#include "editing/frequencygroup.h"

#include <QDialog>
#include <initializer_list>
#include <memory>

namespace Ui { class frmFreq; }

namespace tw {

class ProgramState;
class WindowRegistry;

inline constexpr const char* kNoIntervalMessage = "Please enter an interval for this reminder.";

class frmFreq : public QDialog {
    Q_OBJECT
public:
    frmFreq(ProgramState& state, WindowRegistry& windows);
    ~frmFreq() override;

    Ui::frmFreq& controls() { return *ui; }

    // Shows the dialog (centred when it opens in its opening state) and brings it forward.
    void showModeless();
    // The FREQ code of the first selected choice tested in `order`; empty when none is.
    QString firstSelectedCode(std::initializer_list<FreqOption> order) const;
    // The words the reminder setup shows for a choice ("Once", "Minutes", "Hourly", ...).
    static QString captionOf(FreqOption option);

public slots:
    // Cancel, Esc and the title bar's close.
    void reject() override;

private slots:
    void on_cmdOK_clicked();
    void on_cmdCancel_clicked();

private:
    // The opening state: interval 1, Once, the period options disabled.
    void discard();

    ProgramState& state_;
    WindowRegistry& windows_;
    std::unique_ptr<Ui::frmFreq> ui;
    FrequencyGroup* group_;
    bool centreOnShow_ = true;
};

} // namespace tw
