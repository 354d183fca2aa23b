#pragma once

#include "platform/base/WinTypes.h"
#include "platform/image/xImage.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The document behind the client's own fax pane: one fax file (an encrypted ".fax" or a plain
// picture) as a list of page images, with the zoom factor, the current page, rotations and
// the ways out: saved back, exported as TIFF, PNG or JPEG, as a decrypted TIFF copy and as a
// TIFF prepared for OCR. No widgets: the view listens through SetUpdateHandler.
//
// A ".fax" is RC4-encrypted as a whole; the pass phrase follows from its path (the shared
// box's folder takes the shared box's phrase, everything else the account's). The key chooser
// is CipherKeyForFaxPath unless a caller passes another.
class CFaxDoc
{
public:
    using KeyChooser = std::function<QString(const QString &path)>;

    // The hint every change of zoom, page, rotation or content is announced with.
    static constexpr int HINT_PAGE = 1025;
    // Commands of the pane's toolbar.
    static constexpr UINT ID_ROTATE_LEFT = 1094;
    static constexpr UINT ID_ROTATE_RIGHT = 1095;
    static constexpr UINT ID_ZOOM_IN = 1096;
    static constexpr UINT ID_ZOOM_OUT = 1097;
    static constexpr UINT ID_PREV_PAGE = 1098;
    static constexpr UINT ID_PAGE_FIELD = 1099;
    static constexpr UINT ID_NEXT_PAGE = 1100;
    static constexpr UINT ID_FAX_OCR = 1214;
    // What ID_FAX_OCR asks of the main window: the OCR command of the fax lists.
    static constexpr UINT ID_OCR = 32844;
    // "Failed to save file" and the message caption.
    static constexpr UINT IDS_SAVE_FAILED = 51476;
    static constexpr UINT IDS_MESSAGE_CAPTION = 10003;

    // programFolder ends in '/' ("UserSetting.ini" lies there).
    explicit CFaxDoc(const QString &programFolder, KeyChooser keyFor = {});
    ~CFaxDoc();
    CFaxDoc(const CFaxDoc &) = delete;
    CFaxDoc &operator=(const CFaxDoc &) = delete;

    // Loads the file; a modified fax open before is saved back first. False, with no pages,
    // when the file cannot be read; a first page that does not decode (a damaged file, a fax
    // under another key) is reported to the user with the decoder's reason.
    bool OnOpenDocument(const QString &path);
    // Empties the document; a modified fax is saved back first.
    void OnNewDocument();

    // Writes every page back to `path`: a ".fax" as an encrypted G4 TIFF, a TIFF as a plain
    // TIFF, a one-page picture in its own format. Each page keeps its own resolution.
    bool SaveFax(const QString &path);
    // TIFF (one file), PNG or JPEG (one file per page, "<name>_P01.png" ...).
    bool ExportPages(const QString &target);
    // A decrypted TIFF copy of the fax in `folder` (which ends in '/'; "x.fax" -> "x.tif"),
    // readable by its owner only; empty on failure.
    QString SaveAsTif(const QString &faxPath, const QString &folder);
    // A G4 TIFF at 204 x 196 dpi for the OCR engine; only a ".tif" target.
    bool ExportForOcr(const QString &target, bool firstPageOnly);

    // The toolbar's commands; false for an id that is not one of them.
    bool OnCommand(UINT id);
    bool CanCommand(UINT id) const;
    void ZoomIn();
    void ZoomOut();
    void NextPage();
    void PrevPage();
    void RotateLeft() { Rotate(false); }
    void RotateRight() { Rotate(true); }

    QString GetPathName() const { return m_strPath; }
    bool IsModified() const { return m_bModified; }
    float GetZoom() const { return m_fZoom; }
    void SetZoom(float zoom) { m_fZoom = zoom; }
    int GetPageCount() const { return int(m_pages.size()); }
    int GetPageIndex() const { return m_nPage; }
    CxImage *GetCurrentPage() const;
    CxImage *GetPage(int index) const;
    // "%d/%d" (current page, pages), empty without a page.
    QString PageLabel() const;
    // Milliseconds the last load took (read, decrypt, decode).
    double LastLoadMs() const { return m_lastLoadMs; }

    // The view's handler for change hints.
    void SetUpdateHandler(std::function<void(int hint)> handler)
    {
        m_onUpdate = std::move(handler);
    }
    // Posts a command to the main window (the OCR button).
    void SetCommandPoster(std::function<void(UINT id)> poster)
    {
        m_postCommand = std::move(poster);
    }

    // Tool state the view works in: 0 pan, 1 pan with the cross cursor, 2 zoom-in click,
    // 4 selection rectangle. Nothing in the pane changes them from their defaults.
    int m_nTool = 0;
    bool m_bPickColor = false;
    bool m_bSmooth = true;
    bool m_bFitWindow = false;

    // A file extension's image format number (the text after the last '.').
    static DWORD FormatFromPath(const QString &path);

private:
    void Rotate(bool right);
    void UpdateAllViews();
    void DeletePages();
    bool SaveFailed();
    QString KeyFor(const QString &path) const;

    QString m_programFolder;
    KeyChooser m_keyFor;
    QString m_strPath;
    bool m_bModified = false;
    float m_fZoom = 0.5f;
    int m_nPage = 0;
    std::vector<std::unique_ptr<CxImage>> m_pages;
    double m_lastLoadMs = 0;
    std::function<void(int)> m_onUpdate;
    std::function<void(UINT)> m_postCommand;
};
