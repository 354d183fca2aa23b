/*
 * Answers TWAIN calls by driving a SANE scanner. Entry checks that a call is allowed in the
 * present state and passes it on to methods that turn identities, capabilities and transfers into
 * SANE devices, options and a scan job. A client opens the manager, opens a source, sets
 * capabilities, enables it, passes its window messages through DAT_EVENT until a page is
 * announced, takes the page and asks how many are pending. The job runs on its own thread and
 * reaches this object through a locked result and posted messages that carry a serial number. The
 * reason for a refusal waits in m_condition until DAT_STATUS fetches it.
 */
#include "SaneSourceManager.h"

#include "SaneScanJob.h"
#include "ScanLibrary.h"

#include "platform/base/DebugTrace.h"
#include "platform/messages/Messages.h"
#include "platform/messages/Msg.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Guards the two variables below. SANE is initialised per process, not per manager, so the
// managers share it by count.
std::mutex g_lock;
int g_users = 0;         // managers that are open
QString g_defaultSource; // the last source chosen

// A failed start leaves the count as it was, so only a caller that got true may call ReleaseSane.
// The lock is held during sane_init, which keeps a second manager from going on before SANE is
// ready.
bool AcquireSane()
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_users == 0) {
        SANE_Int version = 0;
        if (sane_init(&version, nullptr) != SANE_STATUS_GOOD)
            return false;
    }
    ++g_users;
    return true;
}

void ReleaseSane()
{
    std::lock_guard<std::mutex> guard(g_lock);
    // sane_exit also ends handles that are still open, so a manager gives up its share only when
    // it holds none.
    if (g_users > 0 && --g_users == 0)
        sane_exit();
}

QString DefaultSource()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_defaultSource;
}

void SetDefaultSource(const QString &name)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_defaultSource = name;
}

// Needs SANE to be initialised. A failed query looks the same to the caller as having no devices.
std::vector<ScanSourceInfo> Sources()
{
    std::vector<ScanSourceInfo> sources;
    const SANE_Device **list = nullptr;
    // SANE_FALSE includes devices reached over the network. The list belongs to SANE and holds
    // only until the next query, which is why the strings are copied.
    if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list)
        return sources;
    for (int i = 0; list[i]; ++i) {
        ScanSourceInfo info;
        info.name = QString::fromUtf8(list[i]->name);
        info.vendor = QString::fromUtf8(list[i]->vendor);
        info.model = QString::fromUtf8(list[i]->model);
        info.type = QString::fromUtf8(list[i]->type);
        sources.push_back(info);
    }
    return sources;
}

// The default when the application asks for it: the last chosen, if it is still there, else
// the first found.
QString PickDefault(const std::vector<ScanSourceInfo> &sources)
{
    const QString chosen = DefaultSource();
    for (const ScanSourceInfo &s : sources) {
        if (s.name == chosen)
            return chosen;
    }
    return sources.empty() ? QString() : sources.front().name;
}

void FillIdentity(TW_IDENTITY *id, const QString &name, const std::vector<ScanSourceInfo> &sources)
{
    // ProductName carries the SANE device name, because MSG_OPENDS later hands it to sane_open. A
    // name that is not in the list still gets this field, but no manufacturer or family.
    id->ProductName = name;
    for (const ScanSourceInfo &s : sources) {
        if (s.name == name) {
            id->Manufacturer = s.vendor;
            id->ProductFamily = s.model;
        }
    }
}

} // namespace

CSaneSourceManager::CSaneSourceManager(ISourceChooser *chooser)
    : m_chooser(chooser)
{}

CSaneSourceManager::~CSaneSourceManager()
{
    // Leaves m_handle set when the job did not stop, which is what the test below looks at.
    closeSource();
    // With a scan that would not stop, SANE stays initialised: it still reads.
    if (m_open && !m_handle)
        ReleaseSane();
}

TW_UINT16 CSaneSourceManager::fail(TW_UINT16 condition)
{
    m_condition = condition;
    return TWRC_FAILURE;
}

TW_UINT16 CSaneSourceManager::Entry(TW_IDENTITY *origin,
                                    TW_IDENTITY *dest,
                                    TW_UINT32 dg,
                                    TW_UINT16 dat,
                                    TW_UINT16 msg,
                                    TW_MEMREF data)
{
    Q_UNUSED(origin);
    Q_UNUSED(dest);
    // Handled before the other checks, so the reason for a failed MSG_OPENDSM can be fetched too.
    // Reading it clears it: a second query reports success.
    if (dat == DAT_STATUS) {
        if (!data)
            return fail(TWCC_BADVALUE);
        static_cast<TW_STATUS *>(data)->ConditionCode = m_condition;
        m_condition = TWCC_SUCCESS;
        return TWRC_SUCCESS;
    }
    // Events arrive with every window message the client passes on, and would wipe out the reason
    // for a failure before the client asks for it.
    if (dat != DAT_EVENT)
        m_condition = TWCC_SUCCESS;
    if (!data && !(dg == DG_IMAGE && dat == DAT_IMAGEFILEXFER))
        return fail(TWCC_BADVALUE);

    // Comes before the test of m_open, since opening the manager is what sets it.
    if (dg == DG_CONTROL && dat == DAT_PARENT) {
        if (msg == MSG_OPENDSM) {
            if (m_open)
                return fail(TWCC_SEQERROR);
            if (!AcquireSane())
                return fail(TWCC_BUMMER);
            m_open = true;
            // Scan notices are posted to this window unless MSG_ENABLEDS names another.
            m_parent = *static_cast<HWND *>(data);
            return TWRC_SUCCESS;
        }
        if (msg == MSG_CLOSEDSM) {
            // An open source blocks the close, because releasing SANE could end the handle it
            // uses.
            if (!m_open || m_handle)
                return fail(TWCC_SEQERROR);
            ReleaseSane();
            m_open = false;
            return TWRC_SUCCESS;
        }
        return fail(TWCC_BADPROTOCOL);
    }
    if (!m_open)
        return fail(TWCC_SEQERROR);

    switch (dat) {
    case DAT_IDENTITY:
        return identity(msg, static_cast<TW_IDENTITY *>(data));
    case DAT_DOCUMENTSOURCE:
        if (msg != MSG_SET)
            return fail(TWCC_BADPROTOCOL);
        // Options change only between opening and enabling the source; once enabled, the handle is
        // for the job's use.
        if (!m_handle || m_enabled)
            return fail(TWCC_SEQERROR);
        return setDocumentSource(*static_cast<const QString *>(data)) ? TWRC_SUCCESS
                                                                      : fail(TWCC_BADVALUE);
    case DAT_CAPABILITY:
        if (msg != MSG_SET)
            return fail(TWCC_BADPROTOCOL);
        return capability(static_cast<TW_CAPABILITY *>(data));
    case DAT_USERINTERFACE:
        if (msg == MSG_ENABLEDS)
            return enable(static_cast<TW_USERINTERFACE *>(data));
        if (msg == MSG_DISABLEDS) {
            if (!m_enabled)
                return fail(TWCC_SEQERROR);
            if (!stopJob())
                return fail(TWCC_OPERATIONERROR);
            m_enabled = false;
            return TWRC_SUCCESS;
        }
        return fail(TWCC_BADPROTOCOL);
    case DAT_EVENT:
        return event(static_cast<TW_EVENT *>(data));
    case DAT_IMAGENATIVEXFER:
        return nativeTransfer(static_cast<QImage *>(data));
    case DAT_PENDINGXFERS:
        if (msg == MSG_ENDXFER) {
            // Nothing is removed here: nativeTransfer has already taken the page off the queue, so
            // the count covers only the pages that remain.
            static_cast<TW_PENDINGXFERS *>(data)->Count = pendingCount();
            return TWRC_SUCCESS;
        }
        if (msg == MSG_RESET) {
            // The pages not taken go with the scan that would bring more.
            static_cast<TW_PENDINGXFERS *>(data)->Count = 0;
            // Notices already in the message queue then carry nothing, instead of announcing a
            // page or asking for a close. The source stays enabled until MSG_DISABLEDS.
            m_endTold = true;
            return stopJob() ? TWRC_SUCCESS : fail(TWCC_OPERATIONERROR);
        }
        return fail(TWCC_BADPROTOCOL);
    default:
        return fail(TWCC_BADPROTOCOL);
    }
}

TW_UINT16 CSaneSourceManager::identity(TW_UINT16 msg, TW_IDENTITY *id)
{
    switch (msg) {
    case MSG_GETDEFAULT: {
        const std::vector<ScanSourceInfo> sources = Sources();
        const QString name = PickDefault(sources);
        if (name.isEmpty())
            return fail(TWCC_NODS);
        FillIdentity(id, name, sources);
        return TWRC_SUCCESS;
    }
    case MSG_USERSELECT: {
        const std::vector<ScanSourceInfo> sources = Sources();
        // Without a chooser the first device is taken. A chooser is called even with an empty
        // list, before TWCC_NODS is returned.
        int index = sources.empty() ? -1 : 0;
        if (m_chooser)
            index = m_chooser->Choose(sources, PickDefault(sources));
        if (sources.empty())
            return fail(TWCC_NODS);
        // An index outside the list counts as a cancel and leaves the default source unchanged.
        if (index < 0 || size_t(index) >= sources.size())
            return TWRC_CANCEL;
        SetDefaultSource(sources[size_t(index)].name);
        FillIdentity(id, sources[size_t(index)].name, sources);
        return TWRC_SUCCESS;
    }
    case MSG_OPENDS: {
        if (m_handle)
            return fail(TWCC_SEQERROR);
        const std::vector<ScanSourceInfo> sources = Sources();
        // An empty product name asks for the default. A given name need not be in the list;
        // sane_open decides whether it exists.
        const QString name = id->ProductName.isEmpty() ? PickDefault(sources) : id->ProductName;
        if (name.isEmpty())
            return fail(TWCC_NODS);
        SANE_Handle handle = nullptr;
        if (sane_open(name.toUtf8().constData(), &handle) != SANE_STATUS_GOOD || !handle)
            return fail(TWCC_NODS);
        m_handle = handle;
        m_sourceName = name;
        // Zero means that no resolution has been set yet, so one from an earlier source does not
        // end up on this one's pictures.
        m_dpi = 0;
        FillIdentity(id, name, sources);
        // One fixed number is enough, as a manager holds one source at a time.
        id->Id = 1;
        return TWRC_SUCCESS;
    }
    case MSG_CLOSEDS:
        if (!m_handle || m_enabled)
            return fail(TWCC_SEQERROR);
        closeSource();
        // closeSource returns nothing; a handle that is still set is the sign that it gave up.
        return m_handle ? fail(TWCC_OPERATIONERROR) : TWRC_SUCCESS;
    default:
        return fail(TWCC_BADPROTOCOL);
    }
}

// Finds an option that can be set at present, or returns -1. The search is repeated for each use
// because setting one option, such as the mode, can switch others on or off.
int CSaneSourceManager::findOption(const char *name) const
{
    auto handle = static_cast<SANE_Handle>(m_handle);
    // Option 0 holds the number of options and has no setting of its own; a null descriptor marks
    // the end.
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(handle, i);
        if (!d)
            return -1;
        if (d->name && std::strcmp(d->name, name) == 0 && SANE_OPTION_IS_ACTIVE(d->cap)
            && SANE_OPTION_IS_SETTABLE(d->cap))
            return i;
    }
}

bool CSaneSourceManager::setMode(TW_UINT16 pixelType)
{
    const int option = findOption(SANE_NAME_SCAN_MODE);
    if (option < 0)
        return false;
    auto handle = static_cast<SANE_Handle>(m_handle);
    const SANE_Option_Descriptor *d = sane_get_option_descriptor(handle, option);
    if (d->type != SANE_TYPE_STRING || d->size <= 0)
        return false;
    // Backends name their modes differently; the first known name the device offers wins.
    QStringList wanted;
    switch (pixelType) {
    case TWPT_BW:
        wanted = {QStringLiteral("Lineart"),
                  QStringLiteral("Binary"),
                  QStringLiteral("Black & White")};
        break;
    case TWPT_GRAY:
        wanted = {QStringLiteral("Gray"), QStringLiteral("Grayscale"), QStringLiteral("Greyscale")};
        break;
    case TWPT_RGB:
        wanted = {QStringLiteral("Color"), QStringLiteral("Colour"), QStringLiteral("RGB")};
        break;
    default:
        return false;
    }
    QByteArray value;
    if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST) {
        // The wanted names form the outer loop, so their order decides, not the device's: a device
        // that lists Binary before Lineart is set to Lineart. The value sent is the device's own
        // spelling.
        for (const QString &w : wanted) {
            for (int i = 0; d->constraint.string_list[i] && value.isEmpty(); ++i) {
                if (w.compare(QString::fromUtf8(d->constraint.string_list[i]), Qt::CaseInsensitive)
                    == 0)
                    value = d->constraint.string_list[i];
            }
            if (!value.isEmpty())
                break;
        }
    } else {
        // With no list to compare against, the first name is tried and the device's answer
        // decides.
        value = wanted.front().toUtf8();
    }
    // The option's size includes the closing zero: "Color" needs a size of at least 6.
    if (value.isEmpty() || value.size() >= d->size)
        return false;
    // The buffer has the option's full size, since SANE may access all of it, and its zero fill
    // ends the string.
    std::vector<char> buffer(size_t(d->size), 0);
    std::memcpy(buffer.data(), value.constData(), size_t(value.size()));
    return sane_control_option(handle, option, SANE_ACTION_SET_VALUE, buffer.data(), nullptr)
           == SANE_STATUS_GOOD;
}

bool CSaneSourceManager::setDocumentSource(const QString &name)
{
    const int option = findOption(SANE_NAME_SCAN_SOURCE);
    if (option < 0 || name.isEmpty())
        return false;
    auto handle = static_cast<SANE_Handle>(m_handle);
    const SANE_Option_Descriptor *d = sane_get_option_descriptor(handle, option);
    // Stricter than setMode: a source that offers no list is refused, as there is nothing to check
    // the name against.
    if (d->type != SANE_TYPE_STRING || d->size <= 0
        || d->constraint_type != SANE_CONSTRAINT_STRING_LIST)
        return false;
    for (int i = 0; d->constraint.string_list[i]; ++i) {
        const QByteArray offered = d->constraint.string_list[i];
        if (name.compare(QString::fromUtf8(offered), Qt::CaseInsensitive) != 0
            || offered.size() >= d->size)
            continue;
        std::vector<char> buffer(size_t(d->size), 0);
        std::memcpy(buffer.data(), offered.constData(), size_t(offered.size()));
        return sane_control_option(handle, option, SANE_ACTION_SET_VALUE, buffer.data(), nullptr)
               == SANE_STATUS_GOOD;
    }
    return false;
}

// Opens the devices one after another to read their source lists, so it can take a while. It holds
// its own share of SANE and works with or without an open manager. A device that will not open,
// for instance because it is in use, adds no names.
QStringList CSaneSourceManager::DocumentSources()
{
    QStringList names;
    if (!AcquireSane())
        return names;
    for (const ScanSourceInfo &device : Sources()) {
        SANE_Handle handle = nullptr;
        if (sane_open(device.name.toUtf8().constData(), &handle) != SANE_STATUS_GOOD || !handle)
            continue;
        // A separate search, because findOption works on the handle of an open manager and this
        // method is static. It also accepts options that are inactive at present.
        for (SANE_Int i = 1;; ++i) {
            const SANE_Option_Descriptor *d = sane_get_option_descriptor(handle, i);
            if (!d)
                break;
            if (!d->name || std::strcmp(d->name, SANE_NAME_SCAN_SOURCE) != 0
                || d->type != SANE_TYPE_STRING || d->constraint_type != SANE_CONSTRAINT_STRING_LIST)
                continue;
            for (int k = 0; d->constraint.string_list[k]; ++k) {
                const QString name = QString::fromUtf8(d->constraint.string_list[k]);
                // Names that differ only in case are listed once, in the spelling met first.
                if (!names.contains(name, Qt::CaseInsensitive))
                    names << name;
            }
            break;
        }
        sane_close(handle);
    }
    ReleaseSane();
    return names;
}

// Sets the nearest value the option allows and reports through `taken` what the device made of it.
// On failure `taken` is left alone, which lets capability try a second option with the same
// variable.
bool CSaneSourceManager::setNumber(const char *name, double value, double *taken)
{
    const int option = findOption(name);
    if (option < 0)
        return false;
    auto handle = static_cast<SANE_Handle>(m_handle);
    const SANE_Option_Descriptor *d = sane_get_option_descriptor(handle, option);
    // Only single numbers are handled; an option that holds an array has a larger size and is
    // refused.
    if ((d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || d->size != sizeof(SANE_Word))
        return false;
    const bool fixed = d->type == SANE_TYPE_FIXED;
    // SANE stores fixed-point numbers in a word with 16 fraction bits, so 1.5 is 98304. The work
    // in between is done in double for both types.
    auto toDouble = [fixed](SANE_Word w) { return fixed ? SANE_UNFIX(w) : double(w); };
    auto toWord = [fixed](double v) {
        return fixed ? SANE_Word(SANE_FIX(v)) : SANE_Word(std::lround(v));
    };
    double v = value;
    if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
        const SANE_Range *r = d->constraint.range;
        v = std::clamp(v, toDouble(r->min), toDouble(r->max));
        // Steps count from the minimum, not from zero: with minimum 75 and step 50, a request for
        // 310 is 4.7 steps, rounds to 5 and gives 325.
        const double quant = toDouble(r->quant);
        if (quant > 0)
            v = toDouble(r->min) + std::round((v - toDouble(r->min)) / quant) * quant;
    } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
        // The nearest of the values the device offers.
        const SANE_Word *list = d->constraint.word_list;
        double best = 0;
        bool any = false;
        // The first word is the number of values after it. From 100, 300 and 600, a request for
        // 400 picks 300; on a tie the earlier value stays.
        for (SANE_Word i = 1; i <= list[0]; ++i) {
            const double candidate = toDouble(list[i]);
            if (!any || std::fabs(candidate - value) < std::fabs(best - value))
                best = candidate;
            any = true;
        }
        if (!any)
            return false;
        v = best;
    }
    SANE_Word word = toWord(v);
    if (sane_control_option(handle, option, SANE_ACTION_SET_VALUE, &word, nullptr)
        != SANE_STATUS_GOOD)
        return false;
    if (taken)
        *taken = toDouble(word);
    return true;
}

bool CSaneSourceManager::setSpread(const char *name, double value)
{
    const int option = findOption(name);
    if (option < 0)
        return false;
    const SANE_Option_Descriptor *d = sane_get_option_descriptor(static_cast<SANE_Handle>(m_handle),
                                                                 option);
    // Without a range there is nothing to scale to, so the value goes on as it is.
    if (d->constraint_type != SANE_CONSTRAINT_RANGE)
        return setNumber(name, value, nullptr);
    const bool fixed = d->type == SANE_TYPE_FIXED;
    const double lo = fixed ? SANE_UNFIX(d->constraint.range->min) : d->constraint.range->min;
    const double hi = fixed ? SANE_UNFIX(d->constraint.range->max) : d->constraint.range->max;
    // Maps TWAIN's -1000 to 1000 onto the option's range: for a range of -100 to 100, the value
    // 500 gives t = 0.75 and so 50. setNumber then rounds it to a step.
    const double t = (std::clamp(value, -1000.0, 1000.0) + 1000.0) / 2000.0;
    return setNumber(name, lo + t * (hi - lo), nullptr);
}

TW_UINT16 CSaneSourceManager::capability(const TW_CAPABILITY *cap)
{
    if (!m_handle || m_enabled)
        return fail(TWCC_SEQERROR);
    if (cap->ConType != TWON_ONEVALUE || !cap->hContainer)
        return fail(TWCC_BADVALUE);
    const TW_ONEVALUE &one = *cap->hContainer;
    // Anything but TWTY_FIX32 is read as a signed 16-bit number, so 0xFC18 is -1000, as a negative
    // brightness needs.
    auto number = [&one]() {
        return one.ItemType == TWTY_FIX32 ? Fix32ToFloat(ItemToFix32(one.Item))
                                          : double(TW_INT16(one.Item & 0xFFFF));
    };
    bool ok = false;
    switch (cap->Cap) {
    case ICAP_XFERMECH:
        // Nothing is set on the device: native transfer is the one way offered, and asking for
        // another fails.
        ok = one.Item == TWSX_NATIVE;
        break;
    case ICAP_PIXELTYPE:
        ok = setMode(TW_UINT16(one.Item));
        break;
    case ICAP_XRESOLUTION:
    case ICAP_YRESOLUTION: {
        const char *own = cap->Cap == ICAP_XRESOLUTION ? SANE_NAME_SCAN_X_RESOLUTION
                                                       : SANE_NAME_SCAN_Y_RESOLUTION;
        double taken = 0;
        // Tries the option for the one axis first, then the resolution shared by both axes.
        ok = setNumber(own, number(), &taken)
             || setNumber(SANE_NAME_SCAN_RESOLUTION, number(), &taken);
        // The value the device took is kept, not the one asked for, so the picture states the
        // resolution it was scanned at.
        if (ok && cap->Cap == ICAP_XRESOLUTION)
            m_dpi = int(std::lround(taken));
        break;
    }
    case ICAP_BRIGHTNESS:
        ok = setSpread(SANE_NAME_BRIGHTNESS, number());
        break;
    case ICAP_CONTRAST:
        ok = setSpread(SANE_NAME_CONTRAST, number());
        break;
    default:
        return fail(TWCC_BADCAP);
    }
    return ok ? TWRC_SUCCESS : fail(TWCC_BADVALUE);
}

TW_UINT16 CSaneSourceManager::enable(const TW_USERINTERFACE *ui)
{
    if (!m_handle || m_enabled)
        return fail(TWCC_SEQERROR);
    if (ui->hParent)
        m_parent = ui->hParent;
    // The job reports by posting to a window, so without one the client would not hear of its
    // pages.
    if (!m_parent)
        return fail(TWCC_BADVALUE);
    if (m_dpi <= 0) {
        // No resolution asked for: the picture carries the device's own.
        const int option = findOption(SANE_NAME_SCAN_RESOLUTION);
        const SANE_Option_Descriptor *d
            = option < 0 ? nullptr
                         : sane_get_option_descriptor(static_cast<SANE_Handle>(m_handle), option);
        SANE_Word word = 0;
        // The size is checked first, because the device writes that many bytes into `word`. If the
        // value cannot be read, m_dpi stays 0 and the picture gets no resolution from it.
        if (d && d->size == sizeof(SANE_Word)
            && sane_control_option(static_cast<SANE_Handle>(m_handle),
                                   option,
                                   SANE_ACTION_GET_VALUE,
                                   &word,
                                   nullptr)
                   == SANE_STATUS_GOOD)
            m_dpi = int(std::lround(d->type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : word));
    }
    m_endTold = false;
    // The new serial number sets this scan's notices apart from those of an earlier one that are
    // still queued.
    m_job = std::make_unique<CSaneScanJob>(m_handle,
                                           m_dpi,
                                           isFeeder(),
                                           m_parent,
                                           kEventMessage,
                                           ++m_serial);
    if (!m_job->CreateThread()) {
        m_job.reset();
        return fail(TWCC_LOWMEMORY);
    }
    m_enabled = true;
    // The source has no dialog of its own: with or without ShowUI it scans at once.
    return TWRC_SUCCESS;
}

TW_UINT16 CSaneSourceManager::event(TW_EVENT *event)
{
    event->TWMessage = MSG_NULL;
    const MSG *msg = event->pEvent;
    if (!msg || msg->message != kEventMessage)
        return TWRC_NOTDSEVENT;
    // A notice of an earlier scan, or one that arrives after the source was disabled, is
    // still ours but carries nothing; so does the notice of a page taken with an earlier one.
    if (!m_enabled || !m_job || msg->wParam != m_serial || m_endTold)
        return TWRC_DSEVENT;
    auto result = m_job->GetResult();
    std::lock_guard<std::mutex> guard(result->lock);
    // Pages come before the end: a flatbed posts once, with its page queued and `done` already
    // set, and the page must be announced first. A notice that finds no page and no end leaves
    // MSG_NULL.
    if (!result->pages.empty()) {
        event->TWMessage = MSG_XFERREADY;
    } else if (result->done) {
        if (result->pagesScanned == 0 || result->status != SANE_STATUS_GOOD) {
            QByteArray trace("Scan ended without a picture");
            if (result->pagesScanned > 0)
                trace = "Scan ended after " + QByteArray::number(result->pagesScanned) + " pages";
            trace += ": " + QByteArray(sane_strstatus(SANE_Status(result->status))) + '\n';
            DebugTrace(trace.constData());
        }
        // The close request is made once a scan; later notices stop at the test above.
        m_endTold = true;
        event->TWMessage = MSG_CLOSEDSREQ;
    }
    return TWRC_DSEVENT;
}

// Takes the oldest page under the lock, as the job may be adding another at the same moment. It
// does not wait: without a queued page the call is out of sequence.
TW_UINT16 CSaneSourceManager::nativeTransfer(QImage *image)
{
    if (!m_enabled || !m_job)
        return fail(TWCC_SEQERROR);
    auto result = m_job->GetResult();
    std::lock_guard<std::mutex> guard(result->lock);
    if (result->pages.empty())
        return fail(TWCC_SEQERROR);
    *image = result->pages.front();
    result->pages.pop_front();
    return TWRC_XFERDONE;
}

TW_UINT16 CSaneSourceManager::pendingCount()
{
    if (!m_enabled || !m_job) {
        m_endTold = true;
        return 0;
    }
    auto result = m_job->GetResult();
    std::lock_guard<std::mutex> guard(result->lock);
    // Capped one below kUnknown, so that a real count is not mistaken for "not known yet".
    if (!result->pages.empty())
        return TW_UINT16(std::min<size_t>(result->pages.size(), TW_PENDINGXFERS::kUnknown - 1));
    if (!result->done)
        return TW_PENDINGXFERS::kUnknown; // the feeder may still bring pages
    // m_endTold stays false here, or event would ignore the notice posted below. Once event has
    // passed on the close request, this test fails and the count is 0.
    if (result->status != SANE_STATUS_GOOD && !m_endTold) {
        // A feeder that failed after its first page: the application hears of it as of a scan
        // that failed at once, by the close request the next notice brings.
        PostMessage(m_parent, kEventMessage, m_serial, 0);
        return TW_PENDINGXFERS::kUnknown;
    }
    m_endTold = true;
    return 0;
}

// Whether the device's current source feeds sheets; a device without a source option is a
// flatbed.
bool CSaneSourceManager::isFeeder() const
{
    auto handle = static_cast<SANE_Handle>(m_handle);
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(handle, i);
        if (!d)
            return false;
        // Unlike findOption, this accepts an option that cannot be set, since a fixed source still
        // tells what it is.
        if (!d->name || std::strcmp(d->name, SANE_NAME_SCAN_SOURCE) != 0
            || !SANE_OPTION_IS_ACTIVE(d->cap))
            continue;
        if (d->type != SANE_TYPE_STRING || d->size <= 0)
            return false;
        // The extra byte ends the string even if the device fills the whole size.
        std::vector<char> value(size_t(d->size) + 1, 0);
        // A source that cannot be read counts as a flatbed, so the job takes one page and ends.
        if (sane_control_option(handle, i, SANE_ACTION_GET_VALUE, value.data(), nullptr)
            != SANE_STATUS_GOOD)
            return false;
        return CSaneScanJob::IsFeederSource(QString::fromUtf8(value.data()));
    }
}

bool CSaneSourceManager::stopJob()
{
    if (!m_job)
        return true;
    // A device that does not let go keeps its thread (and the handle it reads) alive: the
    // handle is not closed under it.
    if (!CWinThread::StopAndDelete(m_job.release(), kStopBoundMs)) {
        DebugTrace("Scan did not stop in time; the scanner stays open\n");
        return false;
    }
    return true;
}

// The job is stopped before the handle is closed, because its thread reads from that handle. If it
// does not stop, handle and enabled state are left unchanged.
void CSaneSourceManager::closeSource()
{
    if (!stopJob())
        return;
    m_enabled = false;
    if (m_handle) {
        sane_close(static_cast<SANE_Handle>(m_handle));
        m_handle = nullptr;
    }
}

namespace {

// Holds no state of its own; each manager it creates belongs to the caller, while the chooser is
// passed on as a plain pointer.
class CSaneScanLibrary final : public IScanLibrary
{
public:
    std::unique_ptr<ISourceManager> CreateSourceManager(ISourceChooser *chooser) override
    {
        return std::make_unique<CSaneSourceManager>(chooser);
    }
    QStringList DocumentSources() override { return CSaneSourceManager::DocumentSources(); }
};

} // namespace

IScanLibrary *OrvaneScanLibrary()
{
    // Built at the first call and kept until the program ends, so callers share it and must not
    // delete it.
    static CSaneScanLibrary library;
    return &library;
}
