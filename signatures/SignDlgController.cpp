#include "SignDlgController.h"

#include "KeyedBlock.h"
#include "VessikModule.h"

#include "common/MD5.h"
#include "platform/image/ImageFormat.h"
#include "platform/image/xImage.h"
#include "platform/ui/FilePicker.h"
#include "platform/ui/MessageBox.h"

#include <QColor>
#include <QFile>
#include <QPainter>

#include <algorithm>

namespace {

constexpr UINT kDefButton3 = 0x200;

} // namespace

CSignDlgController::CSignDlgController(ISignDlgUi &ui)
    : m_ui(ui)
{}

void CSignDlgController::warn(UINT id) const
{
    m_ui.Ask(LoadVessikString(id), LoadVessikString(IDS_CAPTION), MB_OK | MB_ICONWARNING);
}

bool CSignDlgController::save()
{
    if (m_library.SaveSignList())
        return true;
    warn(IDS_SAVE_FAILED);
    return false;
}

bool CSignDlgController::OnInitDialog()
{
    // Without an account there is no library to open, and a save would write a file named by
    // an empty account's key: the dialog ends instead of opening with live commands.
    if (m_strUserName.isEmpty())
        return false;
    m_library.m_strUserName = m_strUserName;
    if (m_library.m_moduleFolder.isEmpty())
        m_library.m_moduleFolder = VessikModuleFolder();
    m_library.RemoveLeftovers();

    // The file on disk is upper case, and one copied from elsewhere may be lower case: the
    // search ignores case, or an existing library would be taken as new and saved over.
    m_bNewLibrary = !m_library.HasLibrary();
    if (m_bNewLibrary
        && m_ui.Ask(LoadVessikString(IDS_NOT_FOUND),
                    LoadVessikString(IDS_CAPTION),
                    MB_YESNOCANCEL | MB_ICONWARNING | kDefButton3)
               != IDYES)
        return false;

    const QString remembered = LoadGlobalMemString(QString::fromUtf16(kSavePswKey));
    if (!remembered.isEmpty()) {
        m_library.m_strKey = remembered;
        if (m_library.LoadSignList())
            return true;
        if (m_library.Damaged()) {
            m_library.m_strKey.clear();
            warn(IDS_DAMAGED);
            return false;
        }
        // A remembered key that names no file (another account's, or its file is gone) would
        // open an empty library under that key and hide the real one until the client ends:
        // forget it and ask for the password.
        SaveGlobalMemString(QString::fromUtf16(kSavePswKey), QString());
        m_library.m_strKey.clear();
        if (!m_bNewLibrary)
            warn(IDS_WRONG_PASSWORD);
    }

    QString password;
    bool savePassword = false;
    for (int failures = 0;;) {
        if (!m_ui.AskPassword(!m_bNewLibrary, password, savePassword))
            return false;
        m_library.m_strKey = CalMD5(password + m_strUserName);
        // A new library is written by its first save.
        if (m_bNewLibrary)
            return true;
        if (m_library.LoadSignList()) {
            if (savePassword)
                SaveGlobalMemString(QString::fromUtf16(kSavePswKey), m_library.m_strKey);
            return true;
        }
        // The dialog ends without a save, so the file stays as it was found.
        if (m_library.Damaged()) {
            m_library.m_strKey.clear();
            warn(IDS_DAMAGED);
            return false;
        }
        if (++failures >= kTries) {
            m_library.m_strKey.clear();
            m_ui.Sleep(kWrongPasswordPauseMs);
            return false;
        }
        warn(IDS_WRONG_PASSWORD);
    }
}

std::unique_ptr<CxImage> CSignDlgController::GetCurSelSign() const
{
    if (!validSel())
        return nullptr;
    auto copy = std::make_unique<CxImage>();
    copy->Copy(m_library.m_signList[size_t(m_nSel)]->m_image);
    return copy;
}

void CSignDlgController::MoveCurSelToTop()
{
    if (!validSel())
        return;
    auto &list = m_library.m_signList;
    std::rotate(list.begin(), list.begin() + m_nSel, list.begin() + m_nSel + 1);
    m_nSel = 0;
}

std::unique_ptr<CxImage> CSignDlgController::OnOK()
{
    std::unique_ptr<CxImage> picked;
    if (!m_bManageOnly)
        picked = GetCurSelSign();
    MoveCurSelToTop();
    save();
    return picked;
}

bool CSignDlgController::OnButtonModifyPwd()
{
    QString password;
    if (!m_ui.AskNewPassword(password))
        return false;
    const QString oldKey = m_library.m_strKey;
    const QString oldPath = m_library.FilePath();
    m_library.m_strKey = CalMD5(password + m_strUserName);
    // The library under the new key is written before the old file goes: a failed save keeps
    // the old file and the old key.
    if (!m_library.SaveSignList()) {
        m_library.m_strKey = oldKey;
        warn(IDS_SAVE_FAILED);
        return false;
    }
    // The same password names the same file, just written.
    if (m_library.FilePath() != oldPath)
        QFile::remove(oldPath);
    m_bNewLibrary = false;
    SaveGlobalMemString(QString::fromUtf16(kSavePswKey), m_library.m_strKey);
    return true;
}

void CSignDlgController::addAtHead(std::unique_ptr<CSignItem> item)
{
    m_library.m_signList.insert(m_library.m_signList.begin(), std::move(item));
    m_nSel = -1;
}

bool CSignDlgController::OnButtonImport()
{
    FileDialogRequest request;
    request.filter = PictureOpenFilter();
    const QStringList files = PickFiles(request);
    if (files.isEmpty())
        return false;
    auto item = std::make_unique<CSignItem>();
    // An unreadable file adds nothing: an entry without a picture is of no use and is left
    // out of the file anyway.
    if (!item->LoadFromFile(files.front())) {
        warn(IDS_IMPORT_FAILED);
        return false;
    }
    item->m_image.Light(40, 0);
    item->m_image.Threshold(ImportThreshold(item->m_image.Mean()));
    addAtHead(std::move(item));
    save();
    return true;
}

bool CSignDlgController::OnButtonScan()
{
    CxImage image;
    if (!m_ui.Scan(image) || !image.IsValid())
        return false;
    auto item = std::make_unique<CSignItem>();
    item->m_image.Copy(image);
    addAtHead(std::move(item));
    save();
    return true;
}

bool CSignDlgController::OnButtonDelete()
{
    if (!validSel())
        return false;
    m_library.m_signList.erase(m_library.m_signList.begin() + m_nSel);
    m_nSel = -1;
    save();
    return true;
}

QString CSignDlgController::CalMD5(const QString &text)
{
    return MD5String(text);
}

QString CSignDlgController::LoadGlobalMemString(const QString &key)
{
    return KeyedBlock::Load(key);
}

int CSignDlgController::SaveGlobalMemString(const QString &key, const QString &value)
{
    return KeyedBlock::Save(key, value);
}

BYTE CSignDlgController::ImportThreshold(float mean)
{
    const int level = mean > 0 ? int(mean) : 0;
    return BYTE(std::clamp(level, 1, 254));
}

QRect CSignDlgController::ThumbnailRect(int width, int height)
{
    if (width <= 0 || height <= 0)
        return QRect();
    const double r = double(height) / double(width);
    if (r > 1) {
        const int w = int(kThumbSize / r);
        return QRect((kThumbSize - w) / 2, 0, w, kThumbSize);
    }
    const int h = int(kThumbSize * r);
    return QRect(0, (kThumbSize - h) / 2, kThumbSize, h);
}

QImage CSignDlgController::Thumbnail(const CxImage &image)
{
    QImage thumb(kThumbSize, kThumbSize, QImage::Format_RGB32);
    thumb.fill(Qt::white);
    QPainter painter(&thumb);
    // An entry whose record did not decode has no picture: only the square and its frame.
    const QRect rect = ThumbnailRect(image.GetWidth(), image.GetHeight());
    if (image.IsValid() && !rect.isEmpty())
        image.Draw(&painter, rect, nullptr, true);
    painter.setPen(QColor(192, 192, 192));
    painter.drawRect(0, 0, kThumbSize - 1, kThumbSize - 1);
    return thumb;
}
