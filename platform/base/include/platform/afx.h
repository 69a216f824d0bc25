// Everything of the platform base that the program's code uses, in one include.
#pragma once

#include "platform/clock.h"
#include "platform/cstring.h"
#include "platform/device_paths.h"
#include "platform/file.h"
#include "platform/geometry.h"
#include "platform/library.h"
#include "platform/locale.h"
#include "platform/profile.h"
#include "platform/serial_port.h"
#include "platform/shell.h"
#include "platform/single_instance.h"
#include "platform/sound.h"
#include "platform/system_time.h"
#include "platform/text.h"
#include "platform/types.h"
