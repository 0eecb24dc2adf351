#pragma once

// Every user-visible text of the system: one getter per text, English or Chinese by the UI language.
#include "common/UiLanguage.h"
#include "common/texts/CueFittingTexts.h"
#include "common/texts/CueValueTexts.h"
#include "common/texts/EditorControlTexts.h"
#include "common/texts/FineTunePageTexts.h"
#include "common/texts/GenerationStatusTexts.h"
#include "common/texts/MidiImportTexts.h"
#include "common/texts/SettingsPageTexts.h"
#include "common/texts/SpeechEngineTexts.h"
#include "common/texts/UpdateAndReportTexts.h"
#include "common/texts/WorkPageTexts.h"
