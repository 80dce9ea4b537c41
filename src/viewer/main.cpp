// The book viewer ("interface.dll"): a thin start over RunViewer.
#include "viewer/ViewerApp.h"

int main(int argc, char* argv[])
{
    return pw::viewer::RunViewer(argc, argv);
}
