// The fuzz entries bring their own transport; the model library is never called.
#include <Techora/Technology.h>

namespace Technology {
int Communication_UnRealCmdInfo(void*, int) { return -1; }
int Communication_Read_ExtraDataIo(void*, int) { return -1; }
int Communication_Write_ExtraDataIo(void*, int) { return -1; }
}
