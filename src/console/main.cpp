#include "console/console.hpp"

int main()
{
    return lancerMagasin();
}
