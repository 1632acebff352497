// placeholder until the engine frame lands
namespace vn::engine {}
