#pragma once

// The plug-in stores save through the merge of platform/StoreSync.h.
#include "autosampler/pluginknowledge/PluginStoreFiles.h"
#include "platform/StoreSync.h"
