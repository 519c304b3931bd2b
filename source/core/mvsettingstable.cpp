// The table of every tool's settings row by plug-in ID. Each row lives in
// its tool's file; the table only refers to it.
#include "core/mvids.h"
#include "core/mvsettings.h"

namespace {

// Pairs a plug-in ID with a function that returns that tool's settings row, so the table holds the
// function rather than the row itself.
struct SettingsRow {
  int32_t pluginId;
  const ToolSettingsTraits& (*row)();
};

// Searched from the top, so if an ID appeared twice, only its first entry would ever be found.
constexpr SettingsRow kRows[] = {
    {PluginId_Cube, &CubeSettingsRow},         {PluginId_Cone, &ConeSettingsRow},
    {PluginId_Cylinder, &CylinderSettingsRow}, {PluginId_Sphere, &SphereSettingsRow},
    {PluginId_Torus, &TorusSettingsRow},       {PluginId_Tube, &TubeSettingsRow},
    {PluginId_Capsule, &CapsuleSettingsRow},   {PluginId_OilTank, &OilTankSettingsRow},
    {PluginId_Pyramid, &PyramidSettingsRow},   {PluginId_Platonic, &PlatonicSettingsRow},
    {PluginId_Plane, &PlaneSettingsRow},       {PluginId_SinglePolygon, &SinglePolySettingsRow},
    {PluginId_Guide, &GuideSettingsRow},       {PluginId_Disc, &DiscSettingsRow},
    {PluginId_Relief, &ReliefSettingsRow},     {PluginId_Figure, &FigureSettingsRow},
    {PluginId_Instance, &InstanceSettingsRow}, {PluginId_Null, &NullSettingsRow},
    {PluginId_CameraLight, &CamLightSettingsRow}, {PluginId_PrimitiveFit, &PrimitiveFitSettingsRow},
    {PluginId_FreePolygon, &FreePolySettingsRow},
};

}  // namespace

const ToolSettingsTraits* SettingsTraitsFor(int32_t pluginId) {
  // Each lookup calls the row's function and returns the address of the reference it gives back.
  for (const SettingsRow& row : kRows)
    if (row.pluginId == pluginId) return &row.row();
  // An ID with no row gives nullptr, so callers must check before using the result.
  return nullptr;
}
