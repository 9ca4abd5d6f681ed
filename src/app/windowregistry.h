#pragma once
// The program's windows, each created on first use and then kept, so that a hidden window
// keeps its state. Windows reach each other, and the scheduler engine, through it.

#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <typeindex>

namespace tw {

class ProgramState;
class SchedulerEngine;

class WindowRegistry {
public:
    WindowRegistry(ProgramState& state, SchedulerEngine& engine) : state_(state), engine_(engine) {}
    ~WindowRegistry() {
        for (auto& entry : windows_)
            delete entry.second.data();
    }
    WindowRegistry(const WindowRegistry&) = delete;
    WindowRegistry& operator=(const WindowRegistry&) = delete;

    // The window of type W, created with (ProgramState&, WindowRegistry&) on first use.
    template <class W> W& get() {
        if (W* existing = find<W>())
            return *existing;
        auto* window = new W(state_, *this);
        windows_[std::type_index(typeid(W))] = window;
        return *window;
    }

    // The window of type W when it exists (it may have been closed and deleted), else nullptr.
    template <class W> W* find() const {
        const auto it = windows_.find(std::type_index(typeid(W)));
        if (it == windows_.end() || it->second.isNull())
            return nullptr;
        return static_cast<W*>(it->second.data());
    }

    // True when the window of type W exists and is visible.
    template <class W> bool isVisible() const {
        const W* window = find<W>();
        return window && window->isVisible();
    }

    ProgramState& state() const { return state_; }
    SchedulerEngine& engine() const { return engine_; }

private:
    ProgramState& state_;
    SchedulerEngine& engine_;
    std::map<std::type_index, QPointer<QWidget>> windows_;
};

} // namespace tw
