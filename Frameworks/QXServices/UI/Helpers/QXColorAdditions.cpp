#include "Frameworks/QXServices/UI/Helpers/QXColorAdditions.h"
