#pragma once

#include "platform/scan/SourceManager.h"

class QWidget;

// The selection of a scanning source as a modal list over the parent window. With no source
// found it tells the user so.
class CSourceChooserDlg : public ISourceChooser
{
public:
    explicit CSourceChooserDlg(QWidget *parent = nullptr)
        : m_parent(parent)
    {}
    int Choose(const std::vector<ScanSourceInfo> &sources, const QString &current) override;

private:
    QWidget *m_parent;
};
