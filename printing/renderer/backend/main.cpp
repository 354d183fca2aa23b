#include "FaxBackend.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    // For the job's texts in the language of the one who printed it.
    QCoreApplication app(argc, argv);
    return FaxBackend::Run(argc, argv);
}
