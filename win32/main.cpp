// 穹溪文本处理工具: the window program on Windows.
#include "win32/tool_main.h"

int main() { win32::RunTool(); }
