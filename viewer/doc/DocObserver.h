#pragma once

class CLintrelDoc;

// A view of the document: told of every change with an update hint (CLintrelDoc::HINT_*).
// Views register themselves with CLintrelDoc::AddObserver and leave before they go.
class IDocObserver
{
public:
    virtual ~IDocObserver() = default;
    virtual void OnUpdate(CLintrelDoc *doc, int hint) = 0;
};
