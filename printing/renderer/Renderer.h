#pragma once

#include "PrintDoc.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class CDebugLoger;
class SharedBlock;

// What the exported functions of Brantis do. Documents are found through a table of live
// handles, so a stale, foreign or repeated handle is refused instead of crashing the caller.
//
// Per user (the printing user's name in place of %s) the renderer signals the named events
// "ORVPRINT_CREATE_SDKCVRT_%s" (only when some watcher holds it), "ORVPRINT_ADDPAGE_SDKCVRT_%s",
// "ORVPRINT_END_SDKCVRT_%s" and "ORVPRINT_CLOSE_SDKCVRT_%s", and keeps the output path in the
// string block "ORVPRINT_STRING_SDKCVRT_%s" while the document is open; a watcher may put
// another path there before the document is closed.
class CRenderer
{
public:
    struct Services
    {
        // The account the job is printed for (the renderer runs as that account).
        std::function<QString()> UserName;
        // The folder of the default output file, or empty when the user has none.
        std::function<QString(const QString &user)> DataFolder;
        // The client's folder (ends in '/'); false when not installed.
        std::function<bool(QString *)> AppPath;
        // Starts `program` with the one argument `path`; false when it cannot start.
        std::function<bool(const QString &program, const QString &path)> StartConverter;
    };
    static Services DefaultServices();
    // Starts `program` (an absolute path) with one argument, detached from us: its own session,
    // /dev/null on its standard descriptors and no other descriptor of ours. Not waited for.
    static bool StartDetached(const QString &program, const QString &argument);

    // The program, in the client's folder, that opens a finished job.
    static constexpr char16_t ConverterName[] = u"Lintrel";
    static constexpr char16_t DefaultOutputName[] = u"orv_cvrt_output.tif";

    explicit CRenderer(Services services = DefaultServices(), CDebugLoger *log = nullptr);
    ~CRenderer();

    intptr_t CreateDocument(int jobId);
    int AddPage(intptr_t handle, const QString &path);
    int AddPageFromBuf(intptr_t handle, const unsigned char *buffer, unsigned length);
    // 1 when the file was written; 0 for an unknown handle or a failed save (the CLOSE event
    // is set either way). An empty `outputPath` takes the block's path, else the default.
    int CloseDocument(intptr_t handle, const QString &outputPath);

    static QString EventName(const char *kind, const QString &user);
    static QString BlockName(const QString &user);

private:
    struct Job;
    Job *Find(intptr_t handle);
    void Log(const QString &line);
    void SetEvent(const char *kind, const QString &user, bool onlyIfHeld);
    ImageConvertOptions Options();

    Services m_services;
    CDebugLoger *m_log;
    std::mutex m_lock;
    intptr_t m_next = 0;
    std::map<intptr_t, std::unique_ptr<Job>> m_jobs;
};
