// SPDX-License-Identifier: MIT
pragma solidity 0.8.39;

/// Behaves like the Tether USD contract on the main network where a wallet can
/// tell the difference: `transfer`, `transferFrom` and `approve` return no data
/// at all (no bool), `decimals` is a uint256, the supply sits in `_totalSupply`
/// behind a `totalSupply()` function, calls with short arguments are refused and
/// a non-zero allowance must be reset to zero before it can be changed.
/// Fees, pausing, blacklisting and upgrades are left out.
contract TetherToken {
    string public name;
    string public symbol;
    uint256 public decimals;
    uint256 public _totalSupply;
    mapping(address => uint256) public balances;
    mapping(address => mapping(address => uint256)) public allowed;

    event Transfer(address indexed from, address indexed to, uint256 value);
    event Approval(address indexed owner, address indexed spender, uint256 value);

    modifier onlyPayloadSize(uint256 size) {
        require(!(msg.data.length < size + 4));
        _;
    }

    constructor(string memory name_, string memory symbol_, uint256 decimals_) {
        name = name_;
        symbol = symbol_;
        decimals = decimals_;
    }

    function totalSupply() external view returns (uint256) {
        return _totalSupply;
    }

    function balanceOf(address who) external view returns (uint256) {
        return balances[who];
    }

    function allowance(address owner, address spender) external view returns (uint256 remaining) {
        return allowed[owner][spender];
    }

    function transfer(address _to, uint256 _value) external onlyPayloadSize(2 * 32) {
        _move(msg.sender, _to, _value);
    }

    function transferFrom(address _from, address _to, uint256 _value) external onlyPayloadSize(3 * 32) {
        uint256 allowance_ = allowed[_from][msg.sender];
        require(allowance_ >= _value);
        if (allowance_ < type(uint256).max) {
            allowed[_from][msg.sender] = allowance_ - _value;
        }
        _move(_from, _to, _value);
    }

    function approve(address _spender, uint256 _value) external onlyPayloadSize(2 * 32) {
        require(!((_value != 0) && (allowed[msg.sender][_spender] != 0)));
        allowed[msg.sender][_spender] = _value;
        emit Approval(msg.sender, _spender, _value);
    }

    function _move(address from, address to, uint256 value) private {
        uint256 held = balances[from];
        require(held >= value);
        unchecked {
            balances[from] = held - value;
        }
        balances[to] += value;
        emit Transfer(from, to, value);
    }
}
