// Disk-class USB 3.0 camera models of types 2..17, each named after its type code. The
// constructor counts the camera disks of the model and opens index 0 when one exists.
#pragma once
#include "camera/usb2/disk/DiskCcdModels.h"
#include "camera/usb2/disk/DiskCmosModels.h"
#include "camera/usb2/disk/DualTapModels.h"
#include "camera/usb2/disk/Model02Sdk.h"
