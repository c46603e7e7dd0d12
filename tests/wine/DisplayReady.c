/* Test-only: waits until Wine lists a display adapter through DXGI, as the
   Windows build's first window needs, and says how long that took. Exit 0
   once it does, 1 when it still does not after the given seconds (default 30). */
#define COBJMACROS
#include <windows.h>

#include <dxgi.h>
#include <stdio.h>
#include <stdlib.h>

static int adapterListed(void)
{
    IDXGIFactory* factory = NULL;
    IDXGIAdapter* adapter = NULL;
    int listed = 0;
    if (FAILED(CreateDXGIFactory(&IID_IDXGIFactory, (void**)&factory)) || factory == NULL)
        return 0;
    if (SUCCEEDED(IDXGIFactory_EnumAdapters(factory, 0, &adapter)) && adapter != NULL)
    {
        listed = 1;
        IDXGIAdapter_Release(adapter);
    }
    IDXGIFactory_Release(factory);
    return listed;
}

int main(int argc, char** argv)
{
    const DWORD limitMs = (DWORD)((argc > 1 ? atoi(argv[1]) : 30) * 1000);
    const DWORD start = GetTickCount();
    int tries = 0;
    for (;;)
    {
        ++tries;
        if (adapterListed())
        {
            printf("display adapter listed after %lu ms, %d tries\n", (unsigned long)(GetTickCount() - start), tries);
            return 0;
        }
        if (GetTickCount() - start >= limitMs)
        {
            printf("no display adapter after %lu ms, %d tries\n", (unsigned long)(GetTickCount() - start), tries);
            return 1;
        }
        Sleep(100);
    }
}
