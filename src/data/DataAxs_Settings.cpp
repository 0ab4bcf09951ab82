// Program settings file "Data/Setting.da5" and common file "Data/Common.da5".
#include "data/DataAxs.h"

TFileSettingsV5 ProgramSettingsRec = DefaultSettings();
TFileCommonV5 CommonData = DefaultCommonData();
bool LanguageDetected = false;
