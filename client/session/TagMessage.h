#pragma once

#include <QString>
#include <QStringView>

#include <initializer_list>
#include <optional>
#include <span>

// The tagged text of every server message, both ways: "<ACTION>name</ACTION>" and then one
// element per value, "<TAG>value</TAG>", numbers in decimal. The server knows no escaping: a
// value holding "<" or ">" could end its element early or slip elements of its own into the
// request, so such a message is refused (Text() is empty) and never goes on the wire.
//
// Tag names and the action are constants of the code and are not checked.
class CTagMessage
{
public:
    explicit CTagMessage(QStringView action);

    CTagMessage &Add(QStringView tag, const QString &value);
    CTagMessage &Add(QStringView tag, int value);

    // The message, or nullopt when a value was refused.
    std::optional<QString> Text() const;
    // The message as built, for messages whose values are all numbers or constants.
    const QString &Unchecked() const { return m_text; }

    // The value of the first <tag>...</tag> of a message, tag names compared without case, the
    // value as received; empty when missing, empty, or closed before it opens. found, when
    // given, tells an empty element from a missing one.
    static QString GetValue(const QString &message, QStringView tag, bool *found = nullptr);

    // Where the first "<tag>" and the first "</tag>" of a message start; -1 where absent.
    struct Element
    {
        qsizetype open = -1;
        qsizetype close = -1;
    };
    // The elements of several tags in one pass over the message, tag names compared without
    // case: found[i] for tags[i]. Nothing is copied. Each "<" is compared with the tags still
    // missing, each only as far as it matches, so the work grows with the message times the
    // number of tags: meant for the few tags of one message (12 at most, the receive thread's).
    static void FindElements(QStringView message,
                             std::span<const QStringView> tags,
                             std::span<Element> found);
    // The value of an element FindElements found, read as GetValue reads it (a view into the
    // message); found, when given, tells an empty element from a missing one.
    static QStringView ValueOf(QStringView message,
                               QStringView tag,
                               Element element,
                               bool *found = nullptr);
    // True when the value can stand between two tags: no "<" and no ">".
    static bool IsSafeValue(QStringView value);
    static bool AreSafeValues(std::initializer_list<QString> values);

    // The answer to the server's greeting: LOGIN with the user name and the hashed password, and
    // the service the connection is for. The login dialog names no service (empty service).
    static CTagMessage Login(const QString &user, const QString &answer, const QString &service);

private:
    QString m_text;
    bool m_bSafe = true;
};
