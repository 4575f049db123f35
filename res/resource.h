// Resource ids of the program. Each subsystem keeps its own ids in res/ids_*.h.
#pragma once
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
#include "ids_app.h"
#include "ids_main.h"
#include "ids_start.h"
#include "ids_view.h"
#include "ids_panel.h"
#include "ids_options.h"
#include "ids_tools.h"
#include "ids_settings.h"
#include "ids_overlays.h"
#include "ids_measure_set.h"
#include "ids_panel_popups.h"
#include "ids_counter.h"
