/*
 * Drops the work of a request whose client has gone, by an exception at a step or by a line in the
 * log; the logged target goes through qvx_ServeLogTarget, which hides a token in its query.
 */
#include "serve_gone.h"

#include "serve_guard.h"

void qvx_ServeStopIfGone(const qvx_CServeRequest &request) {
  if (request.IsGone()) throw qvx_CServeGone();
}

void qvx_ServeLogDropped(qvx_CServeLog &log, const qvx_CServeRequest &request, bool begun) {
  log.Line(request.peer, "note",
           "dropped " + request.method + " " + qvx_ServeLogTarget(request.target) + ": its client has gone " +
               (begun ? "during its work, which was given up at its next step" : "before its work began"),
           "tools/qvx-ilk/serve/serve_gone.dropped");
}
