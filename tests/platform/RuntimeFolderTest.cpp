#include "platform/kernel/RuntimeFolder.h"
