// A request whose client has gone (serve_http.h: IsGone) is not worth its work: it is dropped
// before its work begins, and one whose work is long (an item) is given up at its next step,
// where qvx_ServeStopIfGone throws qvx_CServeGone for whoever runs the request to catch. Either
// way the log says "dropped", with the request and when, and nothing is answered (the
// connection is closed already).
#pragma once

#include "serve_http.h"
#include "serve_log.h"

struct qvx_CServeGone {};

// Between the steps of a request: throws qvx_CServeGone when its client has gone.
void qvx_ServeStopIfGone(const qvx_CServeRequest &request);

// The log's line for a dropped request; begun: whether its work had begun.
void qvx_ServeLogDropped(qvx_CServeLog &log, const qvx_CServeRequest &request, bool begun);
