/*
 * Reads the state of one print queue from the CUPS scheduler and puts the queue back to work. The
 * state comes from the options of the queue's destination. The repair sends two administrative
 * requests through one helper, which builds the printer URI, sends the request and judges the
 * status.
 */
#include "CupsPrinterApi.h"

#include <cups/cups.h>

#include <cstdlib>
#include <cstring>

namespace {

// One administrative request on the queue; true when the scheduler carried it out.
bool PrinterRequest(ipp_op_t operation, const QByteArray &queue)
{
    char uri[HTTP_MAX_URI];
    // Encoding is applied to the queue name, so one with a blank still gives a valid URI; one too
    // long for the buffer fails before anything is sent.
    if (httpAssembleURIf(HTTP_URI_CODING_ALL,
                         uri,
                         sizeof uri,
                         "ipp",
                         nullptr,
                         "localhost",
                         ippPort(),
                         "/printers/%s",
                         queue.constData())
        != HTTP_URI_STATUS_OK)
        return false;
    ipp_t *request = ippNewRequest(operation);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request,
                 IPP_TAG_OPERATION,
                 IPP_TAG_NAME,
                 "requesting-user-name",
                 nullptr,
                 cupsUser());
    // cupsDoRequest frees the request; the reply is ours.
    ipp_t *reply = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/admin/");
    // Statuses up to this one are the successful ones, so a request carried out with ignored or
    // conflicting attributes still counts.
    const bool done = reply && cupsLastError() <= IPP_STATUS_OK_CONFLICTING;
    ippDelete(reply);
    return done;
}

} // namespace

bool CCupsPrinterApi::GetState(const QString &queue, State *state)
{
    *state = State();
    const QByteArray name = queue.toUtf8();
    cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr);
    if (!dest) {
        // No scheduler, or a scheduler without the queue: either way there is no printer.
        const ipp_status_t status = cupsLastError();
        // A null destination without an error status means the queue is absent. Other errors leave
        // its state unknown and give false.
        return status == IPP_STATUS_ERROR_NOT_FOUND || status <= IPP_STATUS_OK_EVENTS_COMPLETE
               || status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
    }
    state->exists = true;
    const char *printerState = cupsGetOption("printer-state", dest->num_options, dest->options);
    const char *accepting
        = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    // An option that is absent does not make the queue offline.
    const bool stopped = printerState && std::atoi(printerState) == IPP_PSTATE_STOPPED;
    const bool refusing = accepting && std::strcmp(accepting, "false") == 0;
    state->offline = stopped || refusing;
    // This frees the option strings as well, so both must be read before it.
    cupsFreeDests(1, dest);
    return true;
}

bool CCupsPrinterApi::Resume(const QString &queue)
{
    const QByteArray name = queue.toUtf8();
    const bool resumed = PrinterRequest(IPP_OP_RESUME_PRINTER, name);
    // Sent even when the resume failed: being stopped and refusing jobs are separate conditions.
    const bool accepting = PrinterRequest(IPP_OP_CUPS_ACCEPT_JOBS, name);
    return resumed && accepting;
}
