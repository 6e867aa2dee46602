#pragma once

// The mode in which field and project windows open.
enum LayoutMode { LayoutFieldQC = 0, LayoutProjectLibrary = 1 };
