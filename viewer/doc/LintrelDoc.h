#pragma once

#include "viewer/core/FaxPage.h"
#include "viewer/core/FaxPageList.h"
#include "viewer/core/FaxSendParams.h"

#include "platform/base/WinTypes.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CFaxPage;
class CxImage;
class IDocHost;
class IDocObserver;

// The viewer's one document: a fax as a list of pages with its send parameters and recipient
// text, the current page, the zoom factor and the mouse tool. It opens fax files (".fax",
// TIFF, other pictures, list files, transmission reports), saves the fax as a G4 TIFF with its
// sidecar or as PDF (through the system's tiff2pdf) or pictures, and carries the page commands.
// Views learn of changes through update hints (IDocObserver).
//
// Process-wide values of the opened fax (task and server ids, box, sender) live here; the
// frame reads them.
class CLintrelDoc
{
public:
    // Update hints.
    static constexpr int HINT_ALL = 0;
    static constexpr int HINT_PAGE = 1025; // current page changed or was rotated
    static constexpr int HINT_ADDED = 1027;
    static constexpr int HINT_REMOVED = 1028;
    static constexpr int HINT_MOVED = 1029;
    static constexpr int HINT_ANNOTATION = 1030;
    static constexpr int HINT_ZOOM = 1031;

    // Mouse tools.
    static constexpr int TOOL_SELECT = 0;
    static constexpr int TOOL_STAMP = 3;
    static constexpr int TOOL_SPLIT = 5;
    static constexpr int TOOL_TEXT = 6;
    // Places a date stamp: a text of the local date and time (CDateTimeObject).
    static constexpr int TOOL_DATETIME = 7;

    // Commands of the document (menu and toolbar ids).
    static constexpr UINT ID_ZOOM_IN = 2064;
    static constexpr UINT ID_ZOOM_OUT = 2065;
    static constexpr UINT ID_NEXT_PAGE = 2066;
    static constexpr UINT ID_PREV_PAGE = 2067;
    static constexpr UINT ID_ROTATE_RIGHT = 2069;
    static constexpr UINT ID_ROTATE_LEFT = 2070;
    static constexpr UINT ID_REMOVE_PAGE = 2080;
    static constexpr UINT ID_MOVE_UP = 2081;
    static constexpr UINT ID_MOVE_DOWN = 2082;
    static constexpr UINT ID_ADD_SIGN = 2084;
    static constexpr UINT ID_PAGE_SAVE_AS = 32795;
    static constexpr UINT ID_NEW_PAGE_FROM_FILE = 32798;
    static constexpr UINT ID_SPLIT_PAGE = 32799;
    static constexpr UINT ID_INSERT_TEXT = 32800;
    static constexpr UINT ID_INSERT_DATETIME = 32801;
    static constexpr UINT ID_FAX_SAVE_AS = 32803;
    static constexpr UINT ID_FILE_SAVE_AS = 57604;

    static constexpr UINT IDS_NEW_FAX = 20001;
    static constexpr UINT IDS_REPLY_FAX = 20002;
    static constexpr UINT IDS_FORWARD_FAX = 20003;
    static constexpr UINT IDS_MESSAGE_CAPTION = 20010;
    static constexpr UINT IDS_NEED_LOGIN = 20012;
    static constexpr UINT IDS_SEND_FAX = 51446;
    static constexpr UINT IDS_VIEW_FAX = 51447;
    static constexpr UINT IDS_EDIT_FAX = 51448;
    static constexpr UINT IDS_SAVE_FAILED = 51450;
    static constexpr UINT IDS_PAGE_FILE_NAME = 52448;
    static constexpr UINT IDS_NO_FAX_SAVE_AS = 52450;
    static constexpr UINT IDS_REPORT_TITLE = 61446;
    static constexpr UINT IDS_REPORT_TIME = 61447; // 61447..61455: the nine labels
    static constexpr UINT IDS_REPORT_SECONDS = 61456;
    static constexpr UINT IDS_REPORT_SUCCESS = 61457;
    static constexpr UINT IDS_REPORT_PAGES = 61458;

    static constexpr float kZoomStart = 0.5f;
    static constexpr float kZoomMax = 2.0f;
    static constexpr float kZoomMin = 0.2f;
    static constexpr float kZoomInStep = 1.2f;
    static constexpr float kZoomOutStep = 0.8333333f;
    static constexpr DWORD kConvertTimeoutMs = 20000;
    // A split within this many rows of either edge would leave a sliver of a page: ignored.
    static constexpr int kSplitMargin = 8;
    // The transmission report's layout, in pixels of its 1728-wide page.
    static constexpr int kReportLabelX = 150;
    static constexpr int kReportFirstY = 200;
    static constexpr int kReportStepY = 45;
    static constexpr int kReportTitleY = 100;
    static constexpr int kReportValueGap = 200;
    static constexpr int kReportThumbTop = 864;

    explicit CLintrelDoc(IDocHost &host);
    // Deletes the list file it came from and its own temporary copy in FaxFiles/Temp.
    ~CLintrelDoc();
    CLintrelDoc(const CLintrelDoc &) = delete;
    CLintrelDoc &operator=(const CLintrelDoc &) = delete;

    void AddObserver(IDocObserver *observer);
    void RemoveObserver(IDocObserver *observer);
    // Tells every view but `sender`.
    void UpdateAllViews(IDocObserver *sender, int hint);

    BOOL OnNewDocument();
    // False (nothing to show) for a file without extension, pages or bytes.
    BOOL OnOpenDocument(const QString &path);
    // Writes the fax under the path: a G4 TIFF with its sidecar for "fax", "tif" and "tiff";
    // the pages as pictures for "png", "jpg", "jpeg", "gif" and "bmp". The document's path
    // stays. Reports a failure (string 51450) and returns FALSE.
    BOOL OnSaveDocument(const QString &path);
    // Saves before forward, reply and send: under FaxFiles/Temp with a new name unless the
    // document lies there already; a list file it came from is deleted.
    BOOL DoFileSave();

    // The commands; the frame enables them by the Can* predicates and its own rules.
    void OnZoomIn();
    void OnZoomOut();
    void OnNextPage();
    void OnPrevPage();
    void OnRotateRight();
    void OnRotateLeft();
    void OnRemovePage();
    void OnMoveUp();
    void OnMoveDown();
    void OnSplitPage() { m_nToolMode = TOOL_SPLIT; }
    void OnInsertText() { m_nToolMode = TOOL_TEXT; }
    void OnInsertDateTime() { m_nToolMode = TOOL_DATETIME; }
    void OnAddSign();
    void OnPageSaveAs();
    // The fax saved as a file the user picks: false when the dialog was cancelled or the
    // file could not be written.
    bool OnFaxSaveAs();
    void OnNewPageFromFile();
    // Runs a command by id; false for an id that is not the document's.
    bool OnCommand(UINT id);

    bool HasPages() const { return GetPageCount() > 0; }
    // A page after the current one, also one of a long fax still to be read from its file.
    bool CanNextPage() const
    {
        return m_nPageIndex < GetPageCount() - 1 || m_pageList.HasPending();
    }
    bool CanPrevPage() const { return m_nPageIndex >= 1; }
    bool CanRemovePage() const { return GetPageCount() >= 2; }

    // The fax under a path of the Save As dialog: TIFF, PDF (through the converter) or
    // pictures; ".fax" is refused, since only the fax boxes write those (encrypted).
    BOOL SaveFaxAs(const QString &path);
    // The current page, flattened, as a PNG, GIF, JPEG or BMP picture.
    BOOL SavePageAs(const QString &path);
    // The converter tools/tiff2pdf of the install folder: true only when it ended in time
    // with exit code 0 and left a non-empty PDF. A converter that outlives the limit is
    // killed.
    BOOL RunTiff2Pdf(const QString &pdfPath, const QString &tifPath);
    // The converter's command line as the error message shows it.
    QString Tiff2PdfCommandLine(const QString &pdfPath, const QString &tifPath) const;

    // A scanned picture as a new last page, made current.
    BOOL AddImage(const QImage &scanned);
    // Every page of a file appended (print merge); the last page becomes current; hint 1027.
    // False when nothing was appended.
    BOOL AppendFaxFile(const QString &path);
    // Splits the current page at row y; the lower part follows it. Hint 1027.
    BOOL SplitCurrentPage(int y);
    // Makes page `index` current (the thumbnails); hint 1025 to every view but the sender.
    void SetCurrentPage(int index, IDocObserver *sender = nullptr);
    void UpdatePageIndicator();
    // Makes up to `count` more pages of a fax whose first page is shown while the others wait
    // (hint 1027); true while pages are still waiting.
    bool LoadPendingPages(int count);

    // A list file: UTF-16LE paths each followed by '|' (see CHandOffList). False when it
    // cannot be read; the file stays.
    static BOOL ReadListFile(const QString &path, QStringList *files);
    // Places the report's texts on its page (objects, not yet flattened) from the reported
    // fax's record; `haveRecord` false leaves the values other than the report time empty.
    void PlaceReportTexts(CFaxPage *page, const FAX_HEADER &header, bool haveRecord) const;

    QString GetPathName() const { return m_strPathName; }
    void SetPathName(const QString &path);
    QString GetTitle() const { return m_strTitle; }
    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }

    int GetPageCount() const { return m_pageList.GetCount(); }
    CFaxPage *GetCurPage() const { return m_pCurPage; }
    CFaxPageList &PageList() { return m_pageList; }
    IDocHost &Host() const { return m_host; }
    // The working folder of forward, reply and send: FaxFiles/Temp/ of the program folder.
    QString TempFolder() const;

    float m_fZoom = kZoomStart;
    bool m_bFitToWindow = false;
    int m_nPageIndex = 0;
    int m_nToolMode = TOOL_SELECT;
    CFaxPage *m_pCurPage = nullptr;
    // The picked stamp waiting to be placed (tool 3).
    std::unique_ptr<CxImage> m_pStampImage;
    CFaxSendParams m_params;

    // Of the opened fax, read from its sidecar; the frame reads them.
    int m_nTaskId = 0;
    DWORD m_dwServerId = 0;
    QString m_strBoxName;
    QString m_strSenderName;
    QString m_strSenderNumber;
    QString m_strInfoText;     // "from <sender> to <receiver> <date>"
    QString m_strReplyAddress; // "name <number>;", "name;" or empty

    // Test hook: the converter's limit.
    DWORD m_dwConvertTimeoutMs = kConvertTimeoutMs;

private:
    void setCurrent(int index);
    // Reads pages still to come until there is one after the current one; false when none.
    bool ReachNextPage();
    bool buildTransReport(const QString &faxPath);
    bool writeTiff(const QString &path);
    bool writePictures(const QString &path, DWORD format);
    void deleteTemporaryFiles();

    IDocHost &m_host;
    CFaxPageList m_pageList;
    std::vector<IDocObserver *> m_observers;
    QString m_strPathName;
    QString m_strTitle;
    bool m_bModified = false;
};
