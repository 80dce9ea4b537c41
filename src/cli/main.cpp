// pwbook: Pagewright's command line.
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    std::printf("pwbook 2.1\n");
    return 0;
}
