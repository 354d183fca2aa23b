#include "Brantis.h"

#include "DebugLoger.h"
#include "GlobalMemString.h"
#include "Renderer.h"

#include "platform/settings/Registry.h"

#include <QFile>
#include <QFileInfo>

#include <map>
#include <memory>
#include <mutex>

#include <dlfcn.h>

namespace {

// The log is kept only when the administrator asked for it by creating the file.
constexpr char kLogFile[] = "/var/log/orvane/PrintRenderer.txt";

CDebugLoger *g_log = nullptr;

// The folder this library was loaded from (ends in '/'); empty when it cannot be told.
QString LibraryFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&LibraryFolder), &info) == 0 || !info.dli_fname)
        return QString();
    const QString folder = QFileInfo(QFile::decodeName(info.dli_fname)).canonicalPath();
    return folder.isEmpty() ? QString() : folder + u'/';
}

CRenderer &Instance()
{
    static CRenderer renderer(CRenderer::DefaultServices(), g_log);
    return renderer;
}

std::mutex g_blockLock;
intptr_t g_nextBlock = 0;
std::map<intptr_t, std::unique_ptr<SharedBlock>> g_blocks;

QString FromUtf8(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

QString FromUtf16(const char16_t *text)
{
    return text ? QString::fromUtf16(text) : QString();
}

__attribute__((constructor)) void OnLoad()
{
    // The product values the installation put beside the renderer, not those of the folder of
    // the program that loaded it (CUPS's backend folder), and read without a word to the
    // environment, which the viewer the renderer starts inherits.
    SetMachineRegistryFolder(LibraryFolder());
    if (QFileInfo::exists(QString::fromLatin1(kLogFile))) {
        g_log = new CDebugLoger(QString::fromLatin1(kLogFile));
        g_log->WriteLog("RENDERER_DLL_PROCESS_ATTACH\r\n");
    }
}

__attribute__((destructor)) void OnUnload()
{
    if (g_log) {
        g_log->WriteLog("RENDERER_DLL_PROCESS_DETACH\r\n");
        delete g_log;
        g_log = nullptr;
    }
}

} // namespace

BRANTIS_HANDLE CreateDocument(int jobId)
{
    return Instance().CreateDocument(jobId);
}

int AddPage(BRANTIS_HANDLE document, const char *path)
{
    return Instance().AddPage(document, FromUtf8(path));
}

int AddPageFromBuf(BRANTIS_HANDLE document, const unsigned char *buffer, unsigned length)
{
    return Instance().AddPageFromBuf(document, buffer, length);
}

int CloseDocument(BRANTIS_HANDLE document, const char *outputPath)
{
    if (document == 0 || document == -1)
        return 0;
    return Instance().CloseDocument(document, FromUtf8(outputPath));
}

intptr_t CreateGlobalMemString(const char *name, const char16_t *text)
{
    auto block = GlobalMemString::Create(FromUtf8(name), FromUtf16(text));
    if (!block)
        return 0;
    std::lock_guard<std::mutex> lock(g_blockLock);
    g_blocks[++g_nextBlock] = std::move(block);
    return g_nextBlock;
}

void CloseGlobalMemString(intptr_t block)
{
    std::unique_ptr<SharedBlock> gone;
    std::lock_guard<std::mutex> lock(g_blockLock);
    const auto it = g_blocks.find(block);
    if (it != g_blocks.end()) {
        gone = std::move(it->second);
        g_blocks.erase(it);
    }
}

int LoadGlobalMemString(const char *name, char16_t *buffer, unsigned *size)
{
    return GlobalMemString::Load(FromUtf8(name), buffer, size) ? 1 : 0;
}
