#pragma once

#include "utilities/updater/UpdateServices.h"

#include "platform/ui/MessageBox.h"

#include <QMap>
#include <QStringList>

#include <memory>
#include <mutex>

// Records what the update worker reports; answers its question with a scripted answer.
class FakeUpdateView : public IUpdateView
{
public:
    struct State
    {
        QMap<int, QStringList> texts; // every text per control, in order
        QMap<int, int> progress;      // last percent per bar
        qint64 received = 0;
        QStringList asked;
        QStringList told;
        int restores = 0;
        int quits = 0;
    };

    explicit FakeUpdateView(int answer = IDYES)
        : m_answer(answer)
    {}

    void SetText(int id, const QString &text) override
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_state.texts[id].append(text);
    }
    void SetProgress(int id, int percent) override
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_state.progress[id] = percent;
    }
    void AddReceived(qint64 bytes) override
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_state.received += bytes;
    }
    int Ask(const QString &text, const QString &, UINT, const std::atomic<bool> &) override
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_state.asked.append(text);
        return m_answers.isEmpty() ? m_answer : m_answers.takeFirst();
    }
    // Answers to the first questions, in order; the later ones get the constructor's.
    void SetAnswers(QList<int> answers)
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_answers = std::move(answers);
    }
    void Tell(const QString &text, const QString &, UINT) override
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_state.told.append(text);
    }
    void Restore() override
    {
        std::lock_guard<std::mutex> g(m_lock);
        ++m_state.restores;
    }
    void Quit() override
    {
        std::lock_guard<std::mutex> g(m_lock);
        ++m_state.quits;
    }

    State state()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_state;
    }

private:
    std::mutex m_lock;
    State m_state;
    int m_answer;
    QList<int> m_answers;
};

class FakeLauncher : public IPackageLauncher
{
public:
    explicit FakeLauncher(bool result = true)
        : m_result(result)
    {}
    bool Open(const QString &path, const QString &folder) override
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_opened.append(path + QStringLiteral(" in ") + folder);
        return m_result;
    }
    QStringList opened()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_opened;
    }

private:
    std::mutex m_lock;
    QStringList m_opened;
    bool m_result;
};

// Readable QStrings in the failures of these tests.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

// Hands the starts to a launcher the test keeps, since the worker's own dies with it.
class SharedLauncher : public IPackageLauncher
{
public:
    explicit SharedLauncher(std::shared_ptr<FakeLauncher> target)
        : m_target(std::move(target))
    {}
    bool Open(const QString &path, const QString &folder) override
    {
        return m_target->Open(path, folder);
    }

private:
    std::shared_ptr<FakeLauncher> m_target;
};
