#include "Extensions/PhotosExtension/PhotoEditingViewController.h"

// The library's only exported symbol: the host asks for its controller here.
extern "C" __attribute__((visibility("default"))) QXContentEditingController* QXCreatePhotoEditingController()
{
    return PhotoEditingViewController::create();
}
