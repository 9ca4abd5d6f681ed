#include "platform/wayland/desktopprograms.h"

#include "platform/keysyms.h"
#include "platform/keysyntax.h"
#include "platform/wayland/remotedesktop.h"
#include "platform/wayland/session.h"

#include <QtGlobal>

namespace tw {

namespace {

constexpr int defaultConsentTimeoutMs = 60000;

int consentTimeoutSetting()
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("TICKWELL_CONSENT_TIMEOUT_MS", &ok);
    return ok && value > 0 ? value : defaultConsentTimeoutMs;
}

[[noreturn]] void failWithoutWindow(const std::string& why)
{
    throw LaunchError(LaunchFailure::Other,
                      "The program opened no window that Tickwell can type into (Wayland session: " + why + ")");
}

class DesktopPrograms final : public Programs {
public:
    DesktopPrograms(std::unique_ptr<Programs> x11, QString tokenFile)
        : x11_(std::move(x11)), portal_(std::move(tokenFile), consentTimeoutSetting())
    {
    }

    TaskId start(const QString& commandLine, int windowState) override
    {
        lastStarted_ = 0;
        lastStarted_ = x11_->start(commandLine, windowState);
        return lastStarted_;
    }

    // A program typed into through the portal counts as having its window, so that the later
    // steps of its macro do not wait for an X window again.
    bool hasWindow(TaskId task) override
    {
        return (task != 0 && task == portalTask_ && portal_.isOpen()) || x11_->hasWindow(task);
    }

    void activate(TaskId task, int waitMs) override
    {
        if (!wayland::isWaylandSession()) {
            x11_->activate(task, waitMs);
            return;
        }
        try {
            x11_->activate(task, waitMs);
        } catch (const LaunchError&) {
            if (x11_->hasWindow(task))
                throw; // an X window that would not take the focus
            // A native Wayland window: no client may raise it, but the compositor focuses a
            // new window, and the keys go through the portal.
            requirePortal();
        }
    }

    void sendKeys(const QString& keys) override
    {
        if (!wayland::isWaylandSession() || lastStarted_ == 0 || x11_->hasWindow(lastStarted_)) {
            x11_->sendKeys(keys);
            return;
        }
        // A malformed string is reported as such before the desktop is asked for anything.
        const std::vector<KeyStroke> strokes = parseKeySyntax(keys);
        requirePortal();
        try {
            if (!portal_.isOpen()) {
                // The desktop may end the session between two steps as well.
                if (portalTask_ == lastStarted_)
                    throw wayland::PortalError("the desktop closed the keyboard session while the macro was typed");
                portal_.open();
                portalTask_ = lastStarted_;
            }
            portal_.send(keysymEvents(strokes));
        } catch (const wayland::PortalError& e) {
            failWithoutWindow(e.what());
        }
    }

    int windowTimeoutMs() const override { return x11_->windowTimeoutMs(); }

    void setDesktopOptions(const DesktopOptions& options) override
    {
        options_ = options;
        x11_->setDesktopOptions(options);
    }

    void beginRun() override { x11_->beginRun(); }

    void endRun() override
    {
        portal_.close();
        lastStarted_ = 0;
        portalTask_ = 0;
        x11_->endRun();
    }

private:
    void requirePortal() const
    {
        if (!options_.waylandPortal)
            failWithoutWindow("typing through the desktop's portal is off, setting WaylandPortal");
    }

    std::unique_ptr<Programs> x11_;
    wayland::RemoteDesktop portal_;
    DesktopOptions options_;
    TaskId lastStarted_ = 0;
    // The program whose keys went through the portal in this run.
    TaskId portalTask_ = 0;
};

} // namespace

std::unique_ptr<Programs> makeDesktopPrograms(std::unique_ptr<Programs> x11, QString tokenFile)
{
    return std::make_unique<DesktopPrograms>(std::move(x11), std::move(tokenFile));
}

} // namespace tw
