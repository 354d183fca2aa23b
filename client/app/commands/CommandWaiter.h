#pragma once

#include <QString>

#include <cstdint>

// The outcome of a request that the fax lists wait for (delete, distribute, the account's mail
// options): whether it went out, whether the server answered in time, and the answer.
struct CmdReply
{
    enum Kind {
        SendFailed, // no connection could be started for it
        NoReply,    // no answer within the wait, or the connection ended first
        Answered,
    };
    Kind kind = NoReply;
    // The handler's result word (-1 done, 0 refused, an action's own code).
    intptr_t code = 0;
    // The reply itself, for the actions that hand it over (GET_USER_INFO).
    QString text;
    bool answered() const { return kind == Answered; }
};

// Sends one request on a command connection of its own to the server and waits for its result,
// bounded (10 s by default).
class ICommandWaiter
{
public:
    virtual ~ICommandWaiter() = default;
    virtual CmdReply SendAndWait(const QString &server, const QString &request) = 0;
    // The requests of one command (the faxes of one delete) between these two form a batch:
    // once the user gives up on one of them, the rest are not sent (NoReply).
    virtual void BeginBatch() {}
    virtual void EndBatch() {}
    // From any thread, when nobody waits for the answers any more (the window goes): every
    // request still waiting ends now (NoReply), and later ones are not sent.
    virtual void Abandon() {}
};

// A batch for the life of the object.
class CCommandBatch
{
public:
    explicit CCommandBatch(ICommandWaiter *waiter)
        : m_waiter(waiter)
    {
        if (m_waiter)
            m_waiter->BeginBatch();
    }
    ~CCommandBatch()
    {
        if (m_waiter)
            m_waiter->EndBatch();
    }
    CCommandBatch(const CCommandBatch &) = delete;
    CCommandBatch &operator=(const CCommandBatch &) = delete;

private:
    ICommandWaiter *m_waiter;
};
