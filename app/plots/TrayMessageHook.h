#pragma once

#include <QString>
#include <functional>

// The plots announce finished saves in the application's tray. The application object lives in
// a layer above the plots, so it installs its balloon function here at start-up; without it the
// announcement goes to the log only.
class TrayMessageHook {
public:
    using Handler = std::function<void(const QString& title, const QString& text)>;

    static void setHandler(Handler handler);
    static void push(const QString& title, const QString& text);

private:
    static Handler& handler();
};
