// Everything the program's window code includes.
#pragma once

#include "ui/afxapp.h"
#include "ui/afxdlg.h"
#include "ui/afxframe.h"
#include "ui/afxgdi.h"
#include "ui/afxlists.h"
#include "ui/afxmenu.h"
#include "ui/afxmsg.h"
#include "ui/afxres.h"
#include "ui/afxshell.h"
#include "ui/afxwnd.h"
#include "ui/device.h"
