// Data files and run-time checks: the text streams, the point-list read
// and the run frame that every program of the system runs in.
#pragma once

#include "datafiles/extended.h"
#include "datafiles/fixed_text.h"
#include "datafiles/point_list.h"
#include "datafiles/run_frame.h"
#include "datafiles/text_stream.h"
