.pragma library

// View constants of the main view.
var SCREEN_W = 800
var SCREEN_H = 480
var HEADER_H = 44
var BOTTOM_H = 0
var LEFT_W = 0
var RIGHT_W = 0
