#pragma once

class CImage;
class CImWidget;

// Puts a picture into a pod pop-up's frame widget: the frame gets an image of the picture's size
// when it has none of that size, the picture is copied into it, and the frame takes presses
// only where it is drawn (threshold 250). A frame that cannot take the picture keeps its last.
void PutPodFrameImage(CImWidget* frame, const CImage* picture);
