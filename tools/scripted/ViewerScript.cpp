#include "ViewerScript.h"

#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QTimer>

void ViewerScript::AnswerMessageBoxes()
{
    bool scripted = false;
    const int answer = qEnvironmentVariableIntValue("ORVANE_TEST_ANSWER", &scripted);
    if (scripted)
        SetMessageBoxHandler(
            [answer](HWND, const QString &, const QString &, UINT) { return answer; });
}

void ViewerScript::QuitWhenAsked()
{
    bool ok = false;
    const int quitAfterMs = qEnvironmentVariableIntValue("ORVANE_QUIT_AFTER_MS", &ok);
    if (ok && quitAfterMs >= 0)
        QTimer::singleShot(quitAfterMs, qApp, &QApplication::quit);
}
